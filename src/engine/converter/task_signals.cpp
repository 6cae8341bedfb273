/*
 * Close sets a flag, Open clears it and wakes every waiter, and Pass blocks while the flag is set.
 */
#include "engine/converter/task_signals.h"

namespace korvex::engine {

void PauseGate::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

void PauseGate::Open() {
  {
    std::lock_guard lock(mutex_);
    closed_ = false;
  }
  opened_.notify_all();
}

void PauseGate::Pass() const {
  std::unique_lock lock(mutex_);
  opened_.wait(lock, [this] { return !closed_; });
}

}  // namespace korvex::engine
