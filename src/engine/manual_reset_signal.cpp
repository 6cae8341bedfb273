/*
 * Keeps one flag under a mutex and wakes every waiter on a condition variable when Set makes it
 * true. Reset clears the flag without waking anyone. Every wait re-checks the flag under the lock,
 * so a Reset that lands before a woken waiter gets the mutex keeps that waiter waiting.
 */
#include "engine/manual_reset_signal.h"

#include "platform/main_thread.h"

namespace korvex::engine {

void ManualResetSignal::Set() {
  {
    std::lock_guard lock(mutex_);
    set_ = true;
  }
  // Notifying after the lock is released lets woken waiters take the mutex at once.
  changed_.notify_all();
}

void ManualResetSignal::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool ManualResetSignal::IsSet() const {
  std::lock_guard lock(mutex_);
  return set_;
}

void ManualResetSignal::WaitPumping(std::chrono::milliseconds slice) const {
  if (!platform::MainThread::IsMainThread()) {
    Wait();
    return;
  }
  // Without a timeout the pump stops only once IsSet turns true.
  platform::MainThread::WaitPumping([this] { return IsSet(); }, std::chrono::milliseconds::max(),
                                    slice);
}

void ManualResetSignal::Wait() const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return set_; });
}

bool ManualResetSignal::WaitFor(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return set_; });
}

}  // namespace korvex::engine
