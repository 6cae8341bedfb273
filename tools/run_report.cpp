/*
 * Builds the --report JSON as one object: state and status, AddShard's members, and the input
 * counts. Once the run has ended, it adds the outcome counts and one result object per input.
 * WriteRunReport replaces the file with that text.
 */
#include "run_report.h"

#include <cstring>

#include "json_text.h"
#include "platform/app_paths.h"
#include "platform/file_replace.h"

namespace korvex::tools {

std::string RunReportJson(const RunStart& start, const workflow::InputOutcomes* outcomes,
                          std::optional<int> status) {
  JsonObject report;
  report.String("state", status ? "ended" : "running");
  if (status) {
    report.Integer("status", *status);
  } else {
    report.Raw("status", "null");
  }
  AddShard(report, start);
  report.Integer("inputs", start.list_inputs);
  report.Integer("share_inputs", start.share_inputs);
  std::string results = "[";
  if (status && outcomes) {
    report.Raw("counts", CountsJson(*outcomes));
    for (const workflow::InputResult& result : outcomes->Results()) {
      // Each result gets its own line, indented by two: two results give "[\n  {...},\n
      // {...}\n]", while none give "[]".
      results += (results.size() > 1 ? ",\n  " : "\n  ") + OutcomeJson(result, false);
    }
    if (results.size() > 1) results += "\n";
  }
  report.Raw("results", results + "]");
  return report.Text() + "\n";
}

std::string WriteRunReport(const std::string& path, const RunStart& start,
                           const workflow::InputOutcomes* outcomes, std::optional<int> status) {
  platform::CreateFolderTree(platform::FolderOf(path));
  const int error = platform::ReplaceFile(path, RunReportJson(start, outcomes, status));
  if (error == 0) return "";
  return "cannot write the report " + path + ": " + std::strerror(error);
}

}  // namespace korvex::tools
