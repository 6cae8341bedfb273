// A player on a real sample file, an in-memory surface, and a record of what its events said.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/player/media_player.h"
#include "engine/player/memory_surface.h"
#include "fixtures/sample_media.h"
#include "support/temp_environment.h"

namespace korvex::engine {

// What the player reported, in order.
class EventRecord {
 public:
  void Attach(TMediaPlayer& player);

  std::vector<TPlayState> States() const;
  std::vector<int64_t> Positions() const;
  int CountOf(TPlayState state) const;
  // Opens reported: (duration, frame width, frame height).
  std::vector<std::array<int64_t, 3>> FileOpens() const;

 private:
  mutable std::mutex mutex_;
  std::vector<TPlayState> states_;
  std::vector<int64_t> positions_;
  std::vector<std::array<int64_t, 3>> file_opens_;
};

class PlayerTest : public korvex::testing::TempEnvironment {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the sample into the surface (audio left out unless asked) and fails the test when
  // it cannot.
  void OpenSample(fixtures::Sample sample, bool with_audio = false, bool start_paused = false);

  // Waits (pumping the main thread's hand-offs) until `done`; false after `limit`.
  static bool WaitFor(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Lets `time` pass while the player's events are delivered.
  static void Settle(std::chrono::milliseconds time);
  // Waits until the surface got `count` more pictures than it had.
  bool WaitForPictures(int count);

  // The colour of the surface's newest picture at (x, y), as red, green, blue.
  fixtures::Rgb PixelAt(int x, int y) const;

  std::unique_ptr<TMediaPlayer> player_;
  MemorySurface surface_{{320, 240}};
  EventRecord events_;
};

// Colours within a tolerance per channel (the coders blur edges and round colours).
bool Near(fixtures::Rgb a, fixtures::Rgb b, int tolerance = 40);

// Threads of this process now.
int ThreadCount();

}  // namespace korvex::engine
