// The job list's file is read at every start and may have been damaged or edited. Parsing any
// text either names the line that is wrong or gives rows that write back as a text which parses
// to the same rows again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "workflow/job_list_file.h"

namespace {

using korvex::workflow::JobList;
using korvex::workflow::JobListText;
using korvex::workflow::JobRow;
using korvex::workflow::ParseJobListText;

JobList ListOf(std::vector<JobRow> rows) {
  JobList list;
  for (JobRow& row : rows) list.Append(std::move(row));
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<std::vector<JobRow>> rows = ParseJobListText(text, error);
  if (!rows) {
    KORVEX_FUZZ_CHECK(!error.empty());
    return 0;
  }
  const std::string written = JobListText(ListOf(std::move(*rows)));
  std::optional<std::vector<JobRow>> again = ParseJobListText(written, error);
  KORVEX_FUZZ_CHECK(again.has_value());
  KORVEX_FUZZ_CHECK(JobListText(ListOf(std::move(*again))) == written);
  return 0;
}
