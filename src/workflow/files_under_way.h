// The files of a run that convert at this moment, each with its last progress report, in
// task order: what a progress view shows when several files convert at once.
#pragma once

#include <string>
#include <vector>

#include "workflow/progress_labels.h"

namespace korvex::workflow {

class FilesUnderWay {
 public:
  // The task's latest report; a task not seen before joins the list.
  void Report(const ProgressLabels& labels);
  // The task has ended and leaves the list.
  void Ended(int task_index);

  const std::vector<ProgressLabels>& Files() const { return files_; }
  // "[1/4] 45%, [2/4] 12%": each file's place in the run and its share ("--%" when unknown).
  std::string Summary() const;

 private:
  std::vector<ProgressLabels> files_;
};

}  // namespace korvex::workflow
