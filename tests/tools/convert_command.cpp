/*
 * Runs the conversion program, or any other program, as a child process for the tests and returns
 * its exit status with everything it wrote to standard output and standard error, read from files
 * in a scratch folder. RunProgram builds one shell command with every word quoted and blocks in
 * std::system; RunConvert is RunProgram on the conversion program. RunningConvert forks and execs
 * without a shell, so a test can poll, signal and wait with a time limit. Running stores the
 * status once the child is reaped, and Wait and the destructor depend on that.
 */
#include "convert_command.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "fixtures/decoded_media.h"

namespace korvex::testing {

namespace {

// One word for the shell: in single quotes, each single quote written as '\''.
std::string Quoted(const std::string& text) {
  // Inside single quotes the shell treats every character literally, so only the quote itself
  // needs care: it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

CommandResult RunConvert(const std::vector<std::string>& arguments,
                         const std::string& scratch_folder) {
  return RunProgram(KORVEX_CONVERT, arguments, scratch_folder);
}

CommandResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& scratch_folder) {
  std::string command = Quoted(program);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  const std::string out = scratch_folder + "/command.out", err = scratch_folder + "/command.err";
  // Standard input comes from /dev/null so the program can never wait on a terminal; both output
  // files have fixed names and are removed once read.
  command += " </dev/null >" + Quoted(out) + " 2>" + Quoted(err);
  const int status = std::system(command.c_str());
  CommandResult result;
  // A child ended by a signal has no exit code and is reported as -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = fixtures::ReadBytes(out);
  result.err = fixtures::ReadBytes(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}

RunningConvert::RunningConvert(const std::vector<std::string>& arguments,
                               const std::string& scratch_folder,
                               std::optional<size_t> file_size_limit,
                               std::optional<size_t> open_file_limit)
    : out_path_(scratch_folder + "/running.out"), err_path_(scratch_folder + "/running.err") {
  std::vector<std::string> words = {KORVEX_CONVERT};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers reach into the buffers of words, which stay alive until execv in the same scope.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Failures in the child before exec end it with 126, and a failed execv with 127, so the
    // parent sees them as exit codes.
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (file_size_limit) {
      // The soft and hard limits are both set, so the child cannot raise them again.
      const rlimit limit{*file_size_limit, *file_size_limit};
      ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (open_file_limit) {
      const rlimit limit{*open_file_limit, *open_file_limit};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
}

RunningConvert::~RunningConvert() {
  // Checking Running first avoids killing or waiting on a child that has already been reaped; the
  // waitpid after SIGKILL reaps the child.
  if (pid_ > 0 && Running()) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

void RunningConvert::Signal(int signal) const { ::kill(pid_, signal); }

bool RunningConvert::Running() {
  // After reaping, the pid may belong to another process, so the stored status is returned instead
  // of calling waitpid again.
  if (wait_status_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
  wait_status_ = status;
  return false;
}

std::string RunningConvert::Err() const { return fixtures::ReadBytes(err_path_); }

std::optional<CommandResult> RunningConvert::Wait(std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (Running()) {
    // Running out of time returns nullopt and leaves the child running; the destructor kills it
    // later.
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  CommandResult result;
  result.status = WIFEXITED(*wait_status_) ? WEXITSTATUS(*wait_status_) : -1;
  result.out = fixtures::ReadBytes(out_path_);
  result.err = Err();
  return result;
}

bool WaitUntilConverting(RunningConvert& run, const std::string& folder) {
  // The first bytes may be the container's header alone, written before any picture is coded (an
  // encoder with look-ahead holds its first pictures back); a stop then would leave no picture.
  // Growth past the first size seen means coded pictures have reached the file.
  // A bound for a run that hangs before it writes; a working one writes long before.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::uintmax_t first_size = 0;
  while (run.Running() && std::chrono::steady_clock::now() < end) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (!entry.path().string().ends_with(".part")) continue;
      const std::uintmax_t size = entry.file_size(error);
      // A just-created empty file is skipped so that it cannot set the first size.
      if (error || size == 0) continue;
      if (first_size == 0) first_size = size;
      if (size > first_size) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no fixed order, so the names are sorted to compare with literal
  // vectors; a missing folder gives an empty list through the error code.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace korvex::testing
