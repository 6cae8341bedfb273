/*
 * Builds the notification body for a batch's end from its summary, adding the failed sources'
 * names only when there are any.
 */
#include "workflow/batch_observer.h"

#include "platform/file_replace.h"

namespace korvex::workflow {

std::string BatchEndBody(const BatchSummary& summary) {
  // A total of exactly 1 reads "1 of 1 file converted". Any other total, 0 included, uses the
  // plural.
  std::string body = std::to_string(summary.converted) + " of " + std::to_string(summary.total) +
                     (summary.total == 1 ? " file converted" : " files converted");
  if (summary.failed.empty()) return body;
  body += "\nFailed:";
  for (size_t index = 0; index < summary.failed.size(); ++index)
    body += (index == 0 ? " " : ", ") + platform::NameOf(summary.failed[index]);
  return body;
}

}  // namespace korvex::workflow
