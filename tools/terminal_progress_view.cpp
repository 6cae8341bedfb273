/*
 * Turns engine progress reports into terminal lines. Each report updates the files under way and
 * the batch estimate, then writes the batch line when several files convert at once, otherwise the
 * file's own line. An ended task gets a final line with its outcome, and its error also goes to
 * the error stream.
 */
#include "terminal_progress_view.h"

#include <algorithm>
#include <ostream>

namespace korvex::tools {

namespace {

std::string PercentText(int percent) {
  // A negative percent means unknown and keeps the same five-column width.
  if (percent < 0) return "  --%";
  std::string text = std::to_string(percent) + "%";
  // Right-aligns to five columns: 7 becomes "7%" behind three spaces, while a text of five or more
  // characters gets no padding.
  return std::string(5 - std::min<size_t>(text.size(), 5), ' ') + text;
}

std::string LineOf(const workflow::ProgressLabels& labels) {
  return labels.Progress + " " + PercentText(labels.Percent) + "  " + labels.Time + "  " +
         labels.Size + "  " + labels.Output;
}

}  // namespace

TerminalProgressView::TerminalProgressView(std::ostream& out, bool terminal, std::ostream& err,
                                           std::vector<std::string> sources,
                                           std::vector<int64_t> lengths, int simultaneous)
    : out_(out),
      terminal_(terminal),
      err_(err),
      sources_(std::move(sources)),
      simultaneous_(simultaneous),
      estimate_(std::move(lengths)),
      status_(out) {}

workflow::ProgressLabels TerminalProgressView::LabelsOf(int task_index) const {
  for (const workflow::ProgressLabels& file : under_way_.Files()) {
    if (file.TaskIndex == task_index) return file;
  }
  // A task that has not reported yet gets labels built from empty progress info, with its source
  // path when the index is in range.
  engine::TProgressInfo nothing;
  nothing.TaskIndex = task_index;
  const bool known = task_index >= 0 && task_index < static_cast<int>(sources_.size());
  return workflow::MakeProgressLabels(nothing, static_cast<int>(sources_.size()),
                                      known ? sources_[task_index] : std::string());
}

std::string TerminalProgressView::BatchLine() const {
  const std::optional<int> percent = estimate_.Percent();
  return "batch " + PercentText(percent.value_or(-1)) + "  " + under_way_.Summary();
}

void TerminalProgressView::ShowProgress(const workflow::ProgressLabels& labels) {
  under_way_.Report(labels);
  estimate_.Progress(labels.TaskIndex, labels.CurrentDuration, labels.TotalDuration);
  Write(simultaneous_ > 1 ? BatchLine() : LineOf(labels), false);
}

void TerminalProgressView::TaskEnded(const engine::TTerminateInfo& info) {
  // The labels are taken before Ended removes the task from the files under way, since LabelsOf
  // looks them up there.
  workflow::ProgressLabels labels = LabelsOf(info.TaskIndex);
  under_way_.Ended(info.TaskIndex);
  estimate_.TaskEnded(info.TaskIndex, info.Finished);
  if (info.Finished) labels.Percent = 100;
  // An unfinished task counts as failed when it carries an error, otherwise as stopped.
  const char* outcome = info.Finished ? "  done" : info.HasError ? "  failed" : "  stopped";
  Write(LineOf(labels) + outcome, true);
  if (info.HasError) {
    const bool known = info.TaskIndex < static_cast<int>(sources_.size());
    err_ << "korvex-convert: " << (known ? sources_[info.TaskIndex] : std::string("?")) << ": "
         << info.ErrorMessage << "\n";
    err_.flush();
  }
}

// On a terminal the line is rewritten in place; elsewhere only each file's final text is written.
void TerminalProgressView::Write(const std::string& line, bool final) {
  if (terminal_) {
    status_.Rewrite(line);
    if (final) status_.End();
  } else if (final) {
    out_ << line << '\n';
    out_.flush();
  }
}

}  // namespace korvex::tools
