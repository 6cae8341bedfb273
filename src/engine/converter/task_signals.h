// The small synchronisation pieces of a conversion task: a manual-reset signal, and the gate
// that pauses a worker between two packets (a thread cannot be suspended from outside here).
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

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool set_;
};

class PauseGate {
 public:
  void Close();
  void Open();
  // Returns at once while the gate is open; otherwise waits until it opens.
  void Pass() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable opened_;
  bool closed_ = false;
};

}  // namespace korvex::engine
