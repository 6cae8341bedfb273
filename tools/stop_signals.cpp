/*
 * Handlers for SIGINT, SIGTERM and SIGHUP only count the signal and write a byte into a pipe. A
 * watcher thread reads the pipe and acts outside the handler: a signal seen with the count below 2
 * calls on_stop, and a later one calls before_exit and ends the process with status 1. The
 * destructor restores the earlier handlers and stops the watcher with a quit byte.
 */
#include "stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <stdexcept>

namespace korvex::tools {

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr char kSignalled = 's';
constexpr char kQuit = 'q';

// A signal handler may do little: it counts the signal and wakes the watcher through a pipe.
std::atomic<int> signal_count{0};
int wake_pipe[2] = {-1, -1};
struct sigaction previous[kStopSignals.size()];

void OnSignal(int) {
  // errno is saved and restored so that the handler's write cannot change what the interrupted
  // code sees in errno.
  const int saved_errno = errno;
  ++signal_count;
  const char byte = kSignalled;
  (void)!::write(wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

void Say(const char* text) {
  (void)!::write(STDERR_FILENO, text, std::char_traits<char>::length(text));
}

}  // namespace

StopSignals::StopSignals(std::function<void()> before_exit, std::function<void()> on_stop)
    : before_exit_(std::move(before_exit)), on_stop_(std::move(on_stop)) {
  signal_count = 0;
  if (::pipe2(wake_pipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot watch for signals");
  watcher_ = std::thread([this] { Watch(); });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kStopSignals.size(); ++i)
    ::sigaction(kStopSignals[i], &action, &previous[i]);
}

StopSignals::~StopSignals() {
  for (size_t i = 0; i < kStopSignals.size(); ++i)
    ::sigaction(kStopSignals[i], &previous[i], nullptr);
  const char byte = kQuit;
  (void)!::write(wake_pipe[1], &byte, 1);
  watcher_.join();
  ::close(wake_pipe[0]);
  ::close(wake_pipe[1]);
  wake_pipe[0] = wake_pipe[1] = -1;
}

bool StopSignals::Asked() const { return signal_count > 0; }

void StopSignals::Watch() {
  for (;;) {
    char byte = 0;
    const ssize_t got = ::read(wake_pipe[0], &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || byte == kQuit) return;
    // The count is read when a byte is read, so two signals arriving before the watcher wakes end
    // the program at once.
    if (signal_count < 2) {
      Say("korvex-convert: stopping the conversion (signal again to end at once)\n");
      if (on_stop_) on_stop_();
      continue;
    }
    if (before_exit_) before_exit_();
    Say("korvex-convert: ended at once\n");
    ::_exit(1);
  }
}

}  // namespace korvex::tools
