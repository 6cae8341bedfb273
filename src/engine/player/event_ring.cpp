/*
 * A fixed circular buffer under one mutex: Put replaces or appends and then wakes one waiting
 * Take, Take hands out the oldest entry, and Clear empties the ring.
 */
#include "engine/player/event_ring.h"

namespace korvex::engine {

void PlayerEventRing::Put(PlayerEvent event) {
  {
    std::lock_guard lock(mutex_);
    // With write_ at 0 the newest entry sits in slot 9; the check below reads it only when the
    // ring holds something.
    const int newest = (write_ + kSlots - 1) % kSlots;
    if (read_ != write_ && entries_[newest].kind == event.kind) {
      entries_[newest] = event;
    } else {
      entries_[write_] = event;
      write_ = (write_ + 1) % kSlots;
      if (write_ == read_) read_ = (read_ + 1) % kSlots;  // the oldest is lost
    }
  }
  available_.notify_one();
}

std::optional<PlayerEvent> PlayerEventRing::Take(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!available_.wait_for(lock, timeout, [this] { return read_ != write_; })) return std::nullopt;
  const PlayerEvent event = entries_[read_];
  read_ = (read_ + 1) % kSlots;
  return event;
}

void PlayerEventRing::Clear() {
  std::lock_guard lock(mutex_);
  read_ = write_ = 0;
}

}  // namespace korvex::engine
