// The small synchronisation pieces of a conversion task: the manual-reset signal, and the gate
// that pauses a worker between two packets (a thread cannot be suspended from outside here).
#pragma once

#include <condition_variable>
#include <mutex>

#include "engine/manual_reset_signal.h"

namespace korvex::engine {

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
