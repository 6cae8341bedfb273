/*
 * Fixture code for the player tests: EventRecord appends the player's state, position and
 * file-open reports to lists under one mutex and hands out copies. PlayerTest loads the libraries
 * from the temporary root for each test, attaches the record, and waits by pumping the main
 * thread, so events handed off there arrive while a test waits.
 */
#include "player_fixture.h"

#include <filesystem>

#include "platform/main_thread.h"

namespace korvex::engine {

// This replaces the player's three handlers, so a test that later sets its own OnState stops
// recording states here.
void EventRecord::Attach(TMediaPlayer& player) {
  player.OnState = [this](TCustomMediaPlayer*, TPlayState state) {
    std::lock_guard lock(mutex_);
    states_.push_back(state);
  };
  player.OnPosition = [this](TCustomMediaPlayer*, int64_t position) {
    std::lock_guard lock(mutex_);
    positions_.push_back(position);
  };
  player.OnFileOpen = [this](TCustomMediaPlayer*, int64_t duration, int width, int height, int&,
                             int&) {
    std::lock_guard lock(mutex_);
    file_opens_.push_back({duration, width, height});
  };
}

std::vector<TPlayState> EventRecord::States() const {
  std::lock_guard lock(mutex_);
  return states_;
}

std::vector<int64_t> EventRecord::Positions() const {
  std::lock_guard lock(mutex_);
  return positions_;
}

int EventRecord::CountOf(TPlayState state) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count(states_.begin(), states_.end(), state));
}

std::vector<std::array<int64_t, 3>> EventRecord::FileOpens() const {
  std::lock_guard lock(mutex_);
  return file_opens_;
}

void PlayerTest::SetUp() {
  TempEnvironment::SetUp();
  player_ = std::make_unique<TMediaPlayer>();
  ASSERT_TRUE(player_->LoadAVLib(Root())) << player_->LastErrMsg();
  events_.Attach(*player_);
}

void PlayerTest::TearDown() {
  // The player is destroyed before the base teardown, so it ends while its environment still
  // exists.
  player_.reset();
  TempEnvironment::TearDown();
}

void PlayerTest::OpenSample(fixtures::Sample sample, bool with_audio, bool start_paused) {
  player_->SetDisableAudio(!with_audio);
  ASSERT_TRUE(player_->Open(fixtures::SamplePath(sample), &surface_, start_paused))
      << player_->LastErrMsg();
}

bool PlayerTest::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return platform::MainThread::WaitPumping(done, limit);
}

void PlayerTest::Settle(std::chrono::milliseconds time) {
  // The predicate is never true, so the wait always runs the full time and delivers hand-offs
  // meanwhile.
  platform::MainThread::WaitPumping([] { return false; }, time);
}

bool PlayerTest::WaitForPictures(int count) {
  // The target is fixed when the call is made: with 7 pictures shown and count 2, this waits for
  // 9.
  const int64_t target = surface_.PresentedCount() + count;
  return WaitFor([&] { return surface_.PresentedCount() >= target; });
}

fixtures::Rgb PlayerTest::PixelAt(int x, int y) const {
  const auto picture = surface_.Latest();
  if (!picture) return {0, 0, 0};
  // The pixel holds red, green and blue in its low three bytes; for example, 0x00FF00FF gives 255,
  // 0, 255.
  const uint32_t pixel = picture->At(x, y);
  return {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
          static_cast<uint8_t>(pixel)};
}

bool Near(fixtures::Rgb a, fixtures::Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

int ThreadCount() {
  int count = 0;
  // Each entry in /proc/self/task is one thread of this process.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

}  // namespace korvex::engine
