// A signal that threads wait for: once set it stays set until it is reset.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace korvex::engine {

class ManualResetSignal {
 public:
  explicit ManualResetSignal(bool set) : set_(set) {}
  void Set();
  void Reset();
  bool IsSet() const;
  // Waits until the signal is set. On the main thread it waits in slices of `slice` and runs
  // the main thread's pending hand-offs between them, so that a thread waiting for the main
  // thread can finish; elsewhere it simply waits.
  void WaitPumping(std::chrono::milliseconds slice) const;
  // Waits until the signal is set, without pumping.
  void Wait() const;
  // Waits up to `timeout` without pumping; true when the signal is set.
  bool WaitFor(std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool set_;
};

}  // namespace korvex::engine
