/*
 * Forks child processes that run a test body and report its result through the wait status, and
 * drops root inside such a child. The child never returns into the test framework: it leaves
 * through _exit.
 */
#include "support/child_process.h"

#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace korvex::testing {

namespace {

constexpr int kUncaughtException = 125;
constexpr unsigned kNobody = 65534;

}  // namespace

int RunInChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_DUMPABLE, 0);
    // Keeps 125 as the exit code when body throws.
    int result = kUncaughtException;
    try {
      result = body();
    } catch (...) {
    }
    ::_exit(result);
  }
  int status = 0;
  if (pid < 0) return -1;
  // Retries when a signal interrupts the wait, so the child is always reaped.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

bool BecomeUnprivileged() {
  // A process that is not root already meets every permission check.
  if (::geteuid() != 0) return true;
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
    return false;
  }
  // The final check confirms that root cannot be regained.
  return ::geteuid() != 0;
}

}  // namespace korvex::testing
