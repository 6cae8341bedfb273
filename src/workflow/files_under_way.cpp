/*
 * Keeps the running files sorted by TaskIndex. Report replaces a file or inserts it at its
 * lower_bound place, Ended removes it, and Summary joins the files in that order.
 */
#include "workflow/files_under_way.h"

#include <algorithm>

namespace korvex::workflow {

void FilesUnderWay::Report(const ProgressLabels& labels) {
  const auto place = std::lower_bound(
      files_.begin(), files_.end(), labels.TaskIndex,
      [](const ProgressLabels& file, int task_index) { return file.TaskIndex < task_index; });
  // A report for a known task replaces its old one, so each task has at most one entry.
  if (place != files_.end() && place->TaskIndex == labels.TaskIndex) {
    *place = labels;
  } else {
    files_.insert(place, labels);
  }
}

void FilesUnderWay::Ended(int task_index) {
  std::erase_if(files_,
                [task_index](const ProgressLabels& file) { return file.TaskIndex == task_index; });
}

std::string FilesUnderWay::Summary() const {
  std::string text;
  for (const ProgressLabels& file : files_) {
    if (!text.empty()) text += ", ";
    text += file.Progress + " " + (file.Percent < 0 ? "--" : std::to_string(file.Percent)) + "%";
  }
  return text;
}

}  // namespace korvex::workflow
