#include "support/lock_holder.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "platform/file_lock.h"

namespace korvex::testing {

namespace {

// Locks the file, says so on `ready` ('1' when in a PID namespace of its own), and holds the
// lock until `control` is closed.
[[noreturn]] void Hold(const std::string& path, int ready, int control) {
  platform::LockedFile file;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  const char answer = ::getpid() == 1 ? '1' : '0';
  if (fd < 0 || file.Adopt(fd) != platform::LockedFile::Result::kLocked) ::_exit(1);
  if (::write(ready, &answer, 1) != 1) ::_exit(1);
  char byte = 0;
  while (::read(control, &byte, 1) < 0 && errno == EINTR) {
  }
  ::_exit(0);
}

}  // namespace

LockHolder::LockHolder(const std::string& path) {
  int ready[2], control[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  if (::pipe2(control, O_CLOEXEC) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    throw std::runtime_error("no pipe");
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_DUMPABLE, 0);
    ::close(ready[0]);
    ::close(control[1]);
    // The first process forked after unshare is process 1 of the new namespace; this one
    // stays outside and waits for it.
    if (::unshare(CLONE_NEWPID) == 0) {
      const pid_t inner = ::fork();
      if (inner == 0) Hold(path, ready[1], control[0]);
      int status = 0;
      while (inner > 0 && ::waitpid(inner, &status, 0) < 0 && errno == EINTR) {
      }
      ::_exit(inner > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    Hold(path, ready[1], control[0]);
  }
  ::close(ready[1]);
  ::close(control[0]);
  control_ = control[1];
  char answer = 0;
  ssize_t n = 0;
  while ((n = ::read(ready[0], &answer, 1)) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  if (pid_ < 0 || n != 1) {
    End();
    throw std::runtime_error("the lock holder did not start: " + path);
  }
  hidden_ = answer == '1';
}

LockHolder::~LockHolder() { End(); }

void LockHolder::End() {
  if (control_ >= 0) ::close(control_);
  control_ = -1;
  if (pid_ <= 0) return;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace korvex::testing
