// A process that holds the lock on a file the way a running conversion holds its temporary
// file, for tests of what other runs may remove. It runs in a PID namespace of its own where
// the system lets the test make one, so that this test cannot see it by its process id, as a
// run in another container or on another machine.
#pragma once

#include <sys/types.h>

#include <string>

namespace korvex::testing {

class LockHolder {
 public:
  // Creates `path` when missing and locks it; returns once the lock is held. Throws
  // std::runtime_error when the process cannot be started or cannot lock.
  explicit LockHolder(const std::string& path);
  // Ends the process (its lock goes with it) and waits for it.
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // True when the holder runs in a PID namespace of its own.
  bool Hidden() const { return hidden_; }
  void End();

 private:
  pid_t pid_ = -1;
  int control_ = -1;  // closed to end the holder
  bool hidden_ = false;
};

}  // namespace korvex::testing
