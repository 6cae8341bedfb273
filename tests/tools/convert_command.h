// korvex-convert run as a user runs it: a separate process, judged by its exit status and by
// what it writes on standard output and standard error.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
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
// The same with a copy of the program elsewhere, as an installed or moved program runs.
CommandResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& scratch_folder);

// korvex-convert started in the background with `arguments`, for tests that act on it while
// it runs. Standard input is empty; standard output and error go to files in `scratch_folder`.
class RunningConvert {
 public:
  // A `file_size_limit` in bytes makes every write beyond it fail, as on a full disk; an
  // `open_file_limit` is both the soft and the hard limit on open files.
  RunningConvert(const std::vector<std::string>& arguments, const std::string& scratch_folder,
                 std::optional<size_t> file_size_limit = std::nullopt,
                 std::optional<size_t> open_file_limit = std::nullopt);
  // A process still running is killed.
  ~RunningConvert();
  RunningConvert(const RunningConvert&) = delete;
  RunningConvert& operator=(const RunningConvert&) = delete;

  pid_t Pid() const { return pid_; }
  void Signal(int signal) const;
  // True while the process has not ended.
  bool Running();
  // What it wrote on standard error so far.
  std::string Err() const;
  // Waits until the process ends and gives its result; nullopt when it still runs after
  // `limit`, a bound for a process that hangs.
  std::optional<CommandResult> Wait(std::chrono::seconds limit);

 private:
  pid_t pid_ = -1;
  std::optional<int> wait_status_;
  std::string out_path_, err_path_;
};

// Waits until `run` has written coded pictures, past the container's header, into an output in
// `folder` (under its temporary name); false when the run ended first or wrote nothing for two
// minutes.
bool WaitUntilConverting(RunningConvert& run, const std::string& folder);

// The names of the entries of `folder`, sorted; empty when it does not exist.
std::vector<std::string> FolderEntries(const std::string& folder);

}  // namespace korvex::testing
