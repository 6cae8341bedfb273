// The watermark editor's busy flag: the player's video thread hands each frame over inside it,
// and the commands that change the marks or the playback take it too, so that neither sees
// the other half-way. Whoever finds it taken waits in 1 ms steps until it is free.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace korvex::ui {

class HookBusy {
 public:
  void Enter() {
    while (busy_.exchange(true, std::memory_order_acquire)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void Leave() { busy_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> busy_{false};
};

class HookBusySection {
 public:
  explicit HookBusySection(HookBusy& busy) : busy_(busy) { busy_.Enter(); }
  ~HookBusySection() { busy_.Leave(); }
  HookBusySection(const HookBusySection&) = delete;
  HookBusySection& operator=(const HookBusySection&) = delete;

 private:
  HookBusy& busy_;
};

}  // namespace korvex::ui
