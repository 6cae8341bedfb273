/*
 * Keeps one result per distinct input, in the order first given, and names outcomes for reports.
 * The constructor fills results_ and index_of_ together, and every later lookup and update goes
 * through index_of_. results_ never grows after construction, so each input keeps its position.
 */
#include "workflow/input_outcomes.h"

#include <algorithm>

namespace korvex::workflow {

const char* OutcomeName(InputOutcome outcome) {
  switch (outcome) {
    case InputOutcome::kConverted:
      return "converted";
    case InputOutcome::kSkipped:
      return "skipped";
    case InputOutcome::kLeftOut:
      return "left-out";
    case InputOutcome::kFailed:
      return "failed";
    case InputOutcome::kStopped:
      break;
  }
  // kStopped, and any value outside the enum, is named "stopped".
  return "stopped";
}

InputResult TaskResult(const std::string& source, const std::string& output,
                       const engine::TTerminateInfo& end) {
  // A finished task counts as converted even when the end info also reports an error.
  if (end.Finished) return {source, output, InputOutcome::kConverted, ""};
  if (end.HasError) return {source, output, InputOutcome::kFailed, end.ErrorMessage};
  return {source, output, InputOutcome::kStopped, "stopped before it was finished"};
}

InputOutcomes::InputOutcomes(const std::vector<std::string>& sources) {
  for (const std::string& source : sources) {
    // The map's value is the position the result is about to take. A repeated source is kept only
    // at its first position.
    if (!index_of_.emplace(source, results_.size()).second) continue;
    results_.push_back({source, "", InputOutcome::kStopped, "the run was stopped before it"});
  }
}

void InputOutcomes::Set(const std::string& source, InputOutcome outcome,
                        const std::string& reason) {
  const auto found = index_of_.find(source);
  // Sources not given to the constructor are ignored rather than added.
  if (found == index_of_.end()) return;
  results_[found->second].outcome = outcome;
  results_[found->second].reason = reason;
}

void InputOutcomes::SetOutput(const std::string& source, const std::string& output) {
  const auto found = index_of_.find(source);
  if (found != index_of_.end()) results_[found->second].output = output;
}

void InputOutcomes::Set(const InputResult& result) {
  const auto found = index_of_.find(result.source);
  // The whole result is replaced, its output and reason included.
  if (found != index_of_.end()) results_[found->second] = result;
}

const InputResult* InputOutcomes::Find(const std::string& source) const {
  const auto found = index_of_.find(source);
  // results_ is never resized after construction, so the pointer stays valid for the object's
  // life.
  return found == index_of_.end() ? nullptr : &results_[found->second];
}

int InputOutcomes::Count(InputOutcome outcome) const {
  return static_cast<int>(std::count_if(results_.begin(), results_.end(),
                                        [outcome](const auto& r) { return r.outcome == outcome; }));
}

bool InputOutcomes::AllDone() const {
  // With no inputs this is true.
  return std::all_of(results_.begin(), results_.end(), [](const InputResult& result) {
    return result.outcome == InputOutcome::kConverted || result.outcome == InputOutcome::kSkipped;
  });
}

}  // namespace korvex::workflow
