// A flag that threads wait for: set stays set until reset (a manual-reset event).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace korvex::engine {

class ManualEvent {
 public:
  explicit ManualEvent(bool initially_set) : set_(initially_set) {}

  void Set() {
    {
      std::lock_guard lock(mutex_);
      set_ = true;
    }
    changed_.notify_all();
  }
  void Reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
  }
  bool IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
  }
  // True when set within `timeout`.
  bool Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return set_; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool set_;  // guarded by mutex_
};

}  // namespace korvex::engine
