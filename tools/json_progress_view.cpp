/*
 * Builds the batch's JSON lines with JsonObject: free functions give the start, file and end
 * lines, and JsonProgressView turns the engine's progress and task-end callbacks into progress and
 * file lines. Each callback is matched to its input by task index, which must lie within
 * `sources_`; `outputs_` is indexed the same way. Every progress report feeds the shared time
 * estimate, but at most one progress line per task per interval is written, and each line is
 * flushed at once.
 */
#include "json_progress_view.h"

#include <ostream>

#include "json_text.h"

namespace korvex::tools {

namespace {

using Clock = std::chrono::steady_clock;
using workflow::InputOutcome;

// The least gap between two progress lines of the same task; each task keeps its own time in
// `last_line_`.
constexpr auto kLineInterval = std::chrono::seconds(1);

std::optional<double> Seconds(std::optional<int64_t> microseconds) {
  if (!microseconds) return std::nullopt;
  // Microseconds to seconds, e.g. 2500000 becomes 2.5.
  return static_cast<double>(*microseconds) / 1e6;
}

}  // namespace

std::string OutcomeJson(const workflow::InputResult& result, bool with_event) {
  JsonObject line;
  if (with_event) line.String("event", "file");
  line.Path("file", result.source);
  if (!result.output.empty()) line.Path("output", result.output);
  line.String("outcome", workflow::OutcomeName(result.outcome));
  line.String("reason", result.reason);
  return line.Text();
}

void AddShard(JsonObject& json, const RunStart& start) {
  if (!start.shard) {
    json.Raw("shard", "null");
    return;
  }
  json.String("shard",
              std::to_string(start.shard->number) + "/" + std::to_string(start.shard->count));
  json.String("shard_from", start.shard_source);
}

std::string StartJson(const RunStart& start) {
  JsonObject line;
  line.String("event", "start");
  AddShard(line, start);
  line.Integer("inputs", start.list_inputs);
  line.Integer("share_inputs", start.share_inputs);
  line.Integer("skipped", start.skipped);
  // Derived, not stored: 10 share inputs with 3 skipped gives 7.
  line.Integer("to_convert", start.share_inputs - start.skipped);
  return line.Text();
}

std::string CountsJson(const workflow::InputOutcomes& outcomes) {
  JsonObject counts;
  for (const InputOutcome outcome :
       {InputOutcome::kConverted, InputOutcome::kSkipped, InputOutcome::kLeftOut,
        InputOutcome::kFailed, InputOutcome::kStopped}) {
    std::string key = workflow::OutcomeName(outcome);
    // The hyphenated outcome name becomes an underscored key, so "left-out" is written as
    // "left_out".
    if (key == "left-out") key = "left_out";
    counts.Integer(key, outcomes.Count(outcome));
  }
  return counts.Text();
}

std::string EndJson(const workflow::InputOutcomes& outcomes, int status) {
  JsonObject line;
  line.String("event", "end");
  line.Raw("counts", CountsJson(outcomes));
  line.Integer("status", status);
  return line.Text();
}

JsonProgressView::JsonProgressView(std::ostream& out, std::vector<std::string> sources,
                                   std::vector<std::string> outputs, std::vector<int64_t> lengths)
    : out_(out),
      sources_(std::move(sources)),
      outputs_(std::move(outputs)),
      estimate_(std::move(lengths)),
      started_(Clock::now()),
      last_line_(sources_.size()) {}

void JsonProgressView::ShowProgress(const workflow::ProgressLabels& labels) {
  const int task = labels.TaskIndex;
  if (task < 0 || task >= static_cast<int>(sources_.size())) return;
  // The estimate is updated before the interval check, so reports that write no line still count
  // toward speed and time left.
  estimate_.Progress(task, labels.CurrentDuration, labels.TotalDuration);
  const Clock::time_point now = Clock::now();
  auto& last = last_line_[task];
  if (last && now - *last < kLineInterval) return;
  last = now;

  const int64_t elapsed =
      std::chrono::duration_cast<std::chrono::microseconds>(now - started_).count();
  std::optional<double> speed;
  // Speed is in converted microseconds per elapsed microsecond, and stays null until half of
  // kLeastElapsed has passed and something has been converted.
  if (elapsed >= workflow::BatchTimeEstimate::kLeastElapsed / 2 && estimate_.Converted() > 0)
    speed = static_cast<double>(estimate_.Converted()) / static_cast<double>(elapsed);
  const std::optional<int> share = estimate_.Percent();

  JsonObject line;
  line.String("event", "progress");
  line.Path("file", sources_[task]);
  line.Integer("task", task + 1);
  line.Integer("tasks", static_cast<int64_t>(sources_.size()));
  // A negative percent from the engine is written as null.
  line.Number("percent", labels.Percent >= 0 ? std::optional<double>(labels.Percent) : std::nullopt,
              0);
  line.Number("seconds", static_cast<double>(labels.CurrentDuration) / 1e6, 2);
  line.Number("share_done", share ? std::optional<double>(*share) : std::nullopt, 0);
  line.Number("speed", speed, 2);
  line.Number("time_left", Seconds(estimate_.Remaining(elapsed)), 1);
  WriteLine(line.Text());
}

void JsonProgressView::TaskEnded(const engine::TTerminateInfo& info) {
  const int task = info.TaskIndex;
  // Task indexes out of range are ignored, as in ShowProgress, since they would index past
  // `sources_` and `outputs_`.
  if (task < 0 || task >= static_cast<int>(sources_.size())) return;
  estimate_.TaskEnded(task, info.Finished);
  const workflow::InputResult result = workflow::TaskResult(sources_[task], outputs_[task], info);
  WriteLine(OutcomeJson(result, true));
}

void JsonProgressView::WriteLine(const std::string& json) {
  out_ << json << '\n';
  out_.flush();
}

}  // namespace korvex::tools
