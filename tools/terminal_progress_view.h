// The progress of a batch on a terminal: one line per file, rewritten in place while the file
// converts ("[1/3]  45%  12 Second  345 kb  /path/to/file.avi"). When the output is not a
// terminal, each file's line is written once, when the file ends.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "status_line.h"
#include "workflow/progress_view.h"

namespace korvex::tools {

class TerminalProgressView : public workflow::ProgressView {
 public:
  // `sources` holds each task's source path, by task index.
  TerminalProgressView(std::ostream& out, bool terminal, std::ostream& err,
                       std::vector<std::string> sources);

  void ShowProgress(const workflow::ProgressLabels& labels) override;
  void TaskEnded(const engine::TTerminateInfo& info) override;
  bool OpenFolderWhenDone() const override { return false; }
  bool ShutDownWhenDone() const override { return false; }
  void Close() override {}

 private:
  // The labels of a task that has not reported yet.
  workflow::ProgressLabels Unreported(int task_index) const;
  void Write(const std::string& line, bool final);

  std::ostream& out_;
  const bool terminal_;
  std::ostream& err_;
  const std::vector<std::string> sources_;
  workflow::ProgressLabels last_;  // of the task shown now
  StatusLine status_;
};

}  // namespace korvex::tools
