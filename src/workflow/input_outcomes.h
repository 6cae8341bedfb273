// How each input of a batch ended, for the reports that job systems read: converted, skipped
// (its output was already finished), left out (it could not become a job), failed, or stopped.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/converter/converter_events.h"

namespace korvex::workflow {

enum class InputOutcome { kConverted, kSkipped, kLeftOut, kFailed, kStopped };

// "converted", "skipped", "left-out", "failed", "stopped".
const char* OutcomeName(InputOutcome outcome);

struct InputResult {
  std::string source;
  std::string output;  // empty when no output name was given to it
  InputOutcome outcome = InputOutcome::kStopped;
  std::string reason;  // why it was skipped, left out, failed or stopped; empty when converted
};

// The outcome of a task that ended: converted when it finished, failed with the engine's
// reason, else stopped.
InputResult TaskResult(const std::string& source, const std::string& output,
                       const engine::TTerminateInfo& end);

class InputOutcomes {
 public:
  // Every input starts as stopped before its conversion began, which is what it stays when
  // the run is stopped before reaching it.
  explicit InputOutcomes(const std::vector<std::string>& sources);

  // Sets the outcome of `source`; a path not among the sources is ignored.
  void Set(const std::string& source, InputOutcome outcome, const std::string& reason = "");
  void SetOutput(const std::string& source, const std::string& output);
  void Set(const InputResult& result);

  const std::vector<InputResult>& Results() const { return results_; }
  // The result of `source`; nullptr for a path not among the sources.
  const InputResult* Find(const std::string& source) const;
  int Count(InputOutcome outcome) const;
  // True when every input was converted or skipped.
  bool AllDone() const;

 private:
  std::vector<InputResult> results_;
  std::unordered_map<std::string, size_t> index_of_;
};

}  // namespace korvex::workflow
