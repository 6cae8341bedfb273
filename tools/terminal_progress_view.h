// The progress of a batch on a terminal: one line per file, rewritten in place while the file
// converts ("[1/3]  45%  12 Second  345 kb  /path/to/file.avi"). When several files convert at
// once, the line being rewritten shows the whole batch's share and each file under way
// ("batch  37%  [1/4] 45%, [2/4] 30%"), and each file's own line is written when it ends. When
// the output is not a terminal, each file's line is written once, when the file ends.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "status_line.h"
#include "workflow/batch_time_estimate.h"
#include "workflow/files_under_way.h"
#include "workflow/progress_view.h"

namespace korvex::tools {

class TerminalProgressView : public workflow::ProgressView {
 public:
  // `sources` holds each task's source path and `lengths` the microseconds of media it
  // converts (-1 unknown), by task index; `simultaneous` is how many convert at once.
  TerminalProgressView(std::ostream& out, bool terminal, std::ostream& err,
                       std::vector<std::string> sources, std::vector<int64_t> lengths,
                       int simultaneous);

  void ShowProgress(const workflow::ProgressLabels& labels) override;
  void TaskEnded(const engine::TTerminateInfo& info) override;
  bool OpenFolderWhenDone() const override { return false; }
  bool ShutDownWhenDone() const override { return false; }
  void Close() override {}

 private:
  // The last labels of a task, or those of a task that has not reported yet.
  workflow::ProgressLabels LabelsOf(int task_index) const;
  std::string BatchLine() const;
  void Write(const std::string& line, bool final);

  std::ostream& out_;
  const bool terminal_;
  std::ostream& err_;
  const std::vector<std::string> sources_;
  const int simultaneous_;
  workflow::FilesUnderWay under_way_;
  workflow::BatchTimeEstimate estimate_;
  StatusLine status_;
};

}  // namespace korvex::tools
