// The progress of a batch as JSON lines on standard output, one object a line, for job
// systems' logs and dashboards (the members are listed in the README):
//   {"event":"start", ...}     the share of the list this worker converts
//   {"event":"progress", ...}  a file converting: its share, the worker's share done, the
//                              speed and the time left; at most one a second for each file
//   {"event":"file", ...}      an input's outcome with its reason
//   {"event":"end", ...}       the counts of each outcome and the exit status
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "workflow/batch_time_estimate.h"
#include "workflow/input_outcomes.h"
#include "workflow/input_shards.h"
#include "workflow/progress_view.h"

namespace korvex::tools {

class JsonObject;

// What the start line says.
struct RunStart {
  std::optional<workflow::Shard> shard;  // nullopt: the whole list
  std::string shard_source;              // "--shard", or the environment variables used
  int list_inputs = 0;                   // distinct inputs of the whole list
  int share_inputs = 0;                  // of them, those of this worker's share
  int skipped = 0;                       // of those, already finished
};

// The JSON of an input's outcome, as the "file" lines and the report's entries give it.
std::string OutcomeJson(const workflow::InputResult& result, bool with_event);
std::string StartJson(const RunStart& start);
// "shard": "K/N" (null for the whole list) and "shard_from", as the start line and the report
// give them.
void AddShard(JsonObject& json, const RunStart& start);
// {"converted": N, "skipped": N, "left_out": N, "failed": N, "stopped": N}
std::string CountsJson(const workflow::InputOutcomes& outcomes);
std::string EndJson(const workflow::InputOutcomes& outcomes, int status);

class JsonProgressView : public workflow::ProgressView {
 public:
  // `sources`, `outputs` and `lengths` (microseconds, -1 unknown) by task index.
  JsonProgressView(std::ostream& out, std::vector<std::string> sources,
                   std::vector<std::string> outputs, std::vector<int64_t> lengths);

  void ShowProgress(const workflow::ProgressLabels& labels) override;
  void TaskEnded(const engine::TTerminateInfo& info) override;
  bool OpenFolderWhenDone() const override { return false; }
  bool ShutDownWhenDone() const override { return false; }
  void Close() override {}

 private:
  void WriteLine(const std::string& json);

  std::ostream& out_;
  const std::vector<std::string> sources_;
  const std::vector<std::string> outputs_;
  workflow::BatchTimeEstimate estimate_;
  const std::chrono::steady_clock::time_point started_;
  std::vector<std::optional<std::chrono::steady_clock::time_point>> last_line_;
};

}  // namespace korvex::tools
