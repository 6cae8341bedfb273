// The ring of position and state reports between the playback threads and the player's event
// thread. It never blocks a playback thread and never grows: a report of the same kind as the
// newest undelivered one replaces it, and a full ring loses its oldest entry.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "engine/player/player_types.h"

namespace korvex::engine {

struct PlayerEvent {
  enum Kind { kPosition = 1, kState = 2, kQuit = 3 };
  Kind kind;
  int64_t value;  // the position, or the TPlayState
};

class PlayerEventRing {
 public:
  static constexpr int kSlots = 10;  // at most 9 undelivered entries

  void Put(PlayerEvent event);
  // The oldest entry; waits for one up to `timeout`, none when none came.
  std::optional<PlayerEvent> Take(std::chrono::milliseconds timeout);
  void Clear();

 private:
  std::mutex mutex_;
  std::condition_variable available_;
  std::array<PlayerEvent, kSlots> entries_{};  // guarded by mutex_, like the indexes
  int read_ = 0, write_ = 0;                   // empty when equal
};

}  // namespace korvex::engine
