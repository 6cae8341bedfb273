/*
 * Strips a leading "path: " from an engine message, so "a.avi: bad header" becomes "bad header".
 */
#include "workflow/message_reason.h"

namespace korvex::workflow {

std::string ReasonAbout(const std::string& path, const std::string& message) {
  const std::string prefix = path + ": ";
  return message.starts_with(prefix) ? message.substr(prefix.size()) : message;
}

}  // namespace korvex::workflow
