// The job list on disk: every row with its record and outcome, written as one text file in the
// settings folder after each change and read at the next start, so that a crash or a restart
// keeps the list with its edits, and a batch that was interrupted can be continued.
//
// The file is a header line followed by "[job]" blocks of "key=value" lines, each followed by
// its "[watermark]" blocks; a value's backslashes and line breaks are written as "\\", "\n"
// and "\r". Keys a later version adds are ignored.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "workflow/job_list.h"

namespace korvex::workflow {

inline constexpr const char* kJobListFileName = "korvexjoblist.txt";

// The list's text. Live percentages of a running conversion are not kept: a row shows the
// percentage it ended with, or none.
std::string JobListText(const JobList& list);

// The rows of a list's text, or nullopt with `error` saying which line is wrong.
std::optional<std::vector<JobRow>> ParseJobListText(const std::string& text, std::string& error);

// Writes the list's text atomically (see platform::ReplaceFile); "" or why it failed.
std::string WriteJobListFile(const std::string& path, const JobList& list);

// What reading the list at start-up found.
struct JobListLoad {
  int rows = 0;
  // Lines for the log: a file that could not be read and was moved aside, sources that are
  // gone. Empty when all is well.
  std::vector<std::string> notes;
};

// Appends the rows of the file at `path` to `list` (nothing when there is no file). A file that
// cannot be read is moved aside to `path` + ".bad" (replacing an older one), and the list stays
// as it was. A row whose source no longer exists shows "Missing" as its progress; Start leaves
// it out with its reason.
JobListLoad ReadJobListFile(const std::string& path, JobList& list);

// The rows a batch was converting when it was interrupted, in list order.
std::vector<int> UnfinishedRows(const JobList& list);

// Makes the unfinished rows the checked ones, to continue the interrupted batch with exactly
// them; the rows it finished, failed or stopped are unchecked.
void CheckUnfinishedRows(JobList& list);

// The interrupted batch is not continued: its unfinished rows are no longer part of a batch.
void ForgetUnfinishedRows(JobList& list);

}  // namespace korvex::workflow
