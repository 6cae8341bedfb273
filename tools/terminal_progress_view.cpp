#include "terminal_progress_view.h"

#include <algorithm>
#include <ostream>

namespace korvex::tools {

namespace {

std::string PercentText(int percent) {
  if (percent < 0) return "  --%";
  std::string text = std::to_string(percent) + "%";
  return std::string(5 - std::min<size_t>(text.size(), 5), ' ') + text;
}

std::string LineOf(const workflow::ProgressLabels& labels) {
  return labels.Progress + " " + PercentText(labels.Percent) + "  " + labels.Time + "  " +
         labels.Size + "  " + labels.Output;
}

}  // namespace

TerminalProgressView::TerminalProgressView(std::ostream& out, bool terminal, std::ostream& err,
                                           std::vector<std::string> sources)
    : out_(out), terminal_(terminal), err_(err), sources_(std::move(sources)), status_(out) {}

workflow::ProgressLabels TerminalProgressView::Unreported(int task_index) const {
  engine::TProgressInfo nothing;
  nothing.TaskIndex = task_index;
  const bool known = task_index >= 0 && task_index < static_cast<int>(sources_.size());
  return workflow::MakeProgressLabels(nothing, static_cast<int>(sources_.size()),
                                      known ? sources_[task_index] : std::string());
}

void TerminalProgressView::ShowProgress(const workflow::ProgressLabels& labels) {
  last_ = labels;
  Write(LineOf(labels), false);
}

void TerminalProgressView::TaskEnded(const engine::TTerminateInfo& info) {
  if (last_.TaskIndex != info.TaskIndex) last_ = Unreported(info.TaskIndex);
  if (info.Finished) last_.Percent = 100;
  const char* outcome = info.Finished ? "  done" : info.HasError ? "  failed" : "  stopped";
  Write(LineOf(last_) + outcome, true);
  if (info.HasError) {
    const bool known = info.TaskIndex < static_cast<int>(sources_.size());
    err_ << "korvex-convert: " << (known ? sources_[info.TaskIndex] : std::string("?")) << ": "
         << info.ErrorMessage << "\n";
    err_.flush();
  }
}

// On a terminal the file's line is rewritten in place; elsewhere only its final text is written.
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
