// korvex-convert run as a user runs it: a separate process, judged by its exit status and by
// what it writes on standard output and standard error.
#pragma once

#include <string>
#include <vector>

namespace korvex::testing {

struct CommandResult {
  int status = -1;  // the exit status; -1 when the process did not exit normally
  std::string out, err;
};

// Runs korvex-convert with `arguments`, each one passed as a single word, with standard input
// empty (no question can wait for an answer). Standard output and error go through files in
// `scratch_folder`. The environment (HOME, KORVEX_APPDATA) is the test's.
CommandResult RunConvert(const std::vector<std::string>& arguments,
                         const std::string& scratch_folder);

// The names of the entries of `folder`, sorted; empty when it does not exist.
std::vector<std::string> FolderEntries(const std::string& folder);

}  // namespace korvex::testing
