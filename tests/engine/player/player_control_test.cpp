// Driving an open file: pause, resume, steps, seeks, the end, the positions reported and the
// picture hook.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/main_thread.h"
#include "player_fixture.h"

namespace korvex::engine {
namespace {

using fixtures::Facts;
using fixtures::Sample;
using std::chrono::milliseconds;

// Pause stops the pictures and Resume starts them again; each raises its state once, and a
// second Pause or a Resume while playing does nothing.
TEST_F(PlayerTest, PauseHoldsThePicturesAndResumeGoesOn) {
  OpenSample(Sample::kAviMpeg4Mp3);
  ASSERT_TRUE(WaitForPictures(2));
  player_->Resume();  // not paused: nothing
  player_->Pause();
  player_->Pause();
  EXPECT_TRUE(player_->Paused());
  // Pictures queued before the pause may still come due; then nothing more.
  Settle(milliseconds(200));
  const int64_t shown = surface_.PresentedCount();
  Settle(milliseconds(200));
  EXPECT_EQ(surface_.PresentedCount(), shown);
  player_->Resume();
  EXPECT_FALSE(player_->Paused());
  EXPECT_TRUE(WaitForPictures(2));
  EXPECT_TRUE(WaitFor([&] { return events_.CountOf(psResume) == 1; }));
  EXPECT_EQ(events_.CountOf(psPause), 1);
}

// A seek while paused shows exactly one new picture, from where the seek landed, and stays
// paused.
TEST_F(PlayerTest, SeekWhilePausedShowsOneNewPicture) {
  OpenSample(Sample::kAviMpeg4Mp3);
  ASSERT_TRUE(WaitForPictures(1));
  player_->Pause();
  Settle(milliseconds(200));
  const int64_t shown = surface_.PresentedCount();
  player_->Seek(1200000, TSeekFlags{sfAny}, true);
  EXPECT_TRUE(WaitFor([&] { return surface_.PresentedCount() > shown; }));
  Settle(milliseconds(200));
  EXPECT_EQ(surface_.PresentedCount(), shown + 1);
  EXPECT_TRUE(player_->Paused());
  EXPECT_GE(player_->CurrentPosition(), 1000000);
  EXPECT_LE(player_->CurrentPosition(), 1300000);
  // Back to the start: the first picture keeps its own time, 0.
  player_->Seek(0, TSeekFlags{sfBackward}, true);
  EXPECT_TRUE(WaitFor([&] { return surface_.PresentedCount() > shown + 1; }));
  EXPECT_EQ(surface_.Latest()->picture_time, 0);
}

// Two steps in a row raise one step state and show two pictures, then playback is paused.
TEST_F(PlayerTest, TwoStepsShowTwoPicturesWithOneStepState) {
  OpenSample(Sample::kAviMpeg4Mp3, false, true);
  ASSERT_TRUE(WaitFor([&] { return events_.CountOf(psPause) == 1; }));
  Settle(milliseconds(100));
  const int64_t shown = surface_.PresentedCount();
  player_->StepFrame();
  ASSERT_TRUE(WaitFor([&] { return player_->Paused(); }));
  player_->StepFrame();
  ASSERT_TRUE(WaitFor([&] { return player_->Paused() && surface_.PresentedCount() >= shown + 2; }));
  Settle(milliseconds(200));
  EXPECT_EQ(surface_.PresentedCount(), shown + 2);
  EXPECT_TRUE(WaitFor([&] { return events_.CountOf(psStep) == 1; }));
}

// Played to its end, a video reports the end once, its duration as the last position, and
// positions never closer than 10 ms to the one before.
TEST_F(PlayerTest, TheEndIsReportedOnceWithTheDurationLast) {
  OpenSample(Sample::kMkvVideoOnly);
  const int64_t duration = Facts(Sample::kMkvVideoOnly).duration_us;
  ASSERT_TRUE(WaitFor([&] { return events_.CountOf(psEnd) == 1; }));
  Settle(milliseconds(200));
  EXPECT_EQ(events_.CountOf(psEnd), 1);
  const auto positions = events_.Positions();
  ASSERT_GE(positions.size(), 2u);
  EXPECT_EQ(positions.back(), duration) << ::testing::PrintToString(positions);
  for (size_t i = 1; i + 1 < positions.size(); ++i)
    EXPECT_GT(std::llabs(positions[i] - positions[i - 1]), 10000) << i;
  // A seek brings the end back.
  player_->Seek(0, TSeekFlags{sfAny}, true);
  EXPECT_TRUE(WaitFor([&] { return events_.CountOf(psEnd) == 2; }));
}

// At the end the decoder waits for packets and takes a seek's flush at once; whatever the
// timing, the pictures after the seek are shown. Several rounds, as the timing varies.
TEST_F(PlayerTest, PlaybackGoesOnAfterEverySeekFromTheEnd) {
  OpenSample(Sample::kMkvMinute, true);
  for (int round = 1; round <= 6; ++round) {
    player_->Seek(Facts(Sample::kMkvMinute).duration_us - 1000000, TSeekFlags{}, false);
    ASSERT_TRUE(WaitFor([&] { return events_.CountOf(psEnd) == round; })) << round;
    // As the trim dialog does at the end: back to the start, paused, then played on.
    player_->Seek(0, TSeekFlags{}, false);
    player_->Pause();
    player_->Resume();
    ASSERT_TRUE(WaitForPictures(5)) << round;
  }
}

// A seek past the end goes to the end; a seek asked while one is pending is ignored.
TEST_F(PlayerTest, SeekPastTheEndLandsAtTheEnd) {
  OpenSample(Sample::kAviMpeg4Mp3);
  ASSERT_TRUE(WaitForPictures(1));
  player_->Seek(1000000000, TSeekFlags{sfBackward}, false);
  player_->Seek(0, TSeekFlags{}, false);  // pending: ignored
  EXPECT_TRUE(WaitFor([&] { return events_.CountOf(psEnd) >= 1; }));
  // The end may be told while the last picture is still on its way to the screen, and the
  // position follows that picture.
  const int64_t near_the_end = Facts(Sample::kAviMpeg4Mp3).duration_us - 200000;
  EXPECT_TRUE(WaitFor([&] { return player_->CurrentPosition() >= near_the_end; }))
      << player_->CurrentPosition();
}

// The hook's drawing shows on the surface and in the current frame; a hook that throws leaves
// its picture as decoded and playback goes on.
TEST_F(PlayerTest, HookDrawingIsShownAndAThrowingHookIsSurvived) {
  std::atomic<int> calls{0};
  player_->SetHook(true);
  player_->OnHook = [&](TCustomMediaPlayer*, Bitmap24* bitmap, int64_t) {
    if (++calls > 30) throw std::runtime_error("drawing failed");
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) bitmap->SetPixel(x, bitmap->Height() - 1 - y, 255, 0, 255);
  };
  OpenSample(Sample::kAviMpeg4Mp3);
  ASSERT_TRUE(WaitFor([&] { return calls >= 5; }));
  ASSERT_TRUE(WaitForPictures(1));
  EXPECT_TRUE(Near(PixelAt(10, 229), {255, 0, 255})) << "hooked corner on the surface";
  player_->Pause();
  const Bitmap24* frame = player_->CurrentFrame();
  ASSERT_EQ(frame->Width(), 320);
  const auto corner = frame->Pixel(10, 229);
  EXPECT_TRUE(Near({corner.r, corner.g, corner.b}, {255, 0, 255}));
  player_->Resume();
  ASSERT_TRUE(WaitFor([&] { return calls > 35; }));
  ASSERT_TRUE(WaitForPictures(2));
  EXPECT_TRUE(Near(PixelAt(10, 229), {0, 0, 0})) << "a failed hook draws nothing";
  // The hook counts into this test's own frame: no call may come once it has returned.
  player_->Stop(true);
}

// A pause given right after a seek without waiting (as the end of a file returns to its start)
// still shows the picture sought to, and the current frame is that picture, not one from
// before the seek.
TEST_F(PlayerTest, APauseRightAfterASeekShowsThePictureSoughtTo) {
  OpenSample(Sample::kMkvMinute);
  ASSERT_TRUE(WaitForPictures(2));
  player_->Seek(30'000'000, {}, false);
  player_->Pause();
  EXPECT_TRUE(WaitFor([&] { return player_->CurrentPosition() >= 29'000'000; }))
      << player_->CurrentPosition();
  int64_t pts = -1;
  EXPECT_TRUE(WaitFor([&] {
    player_->CurrentFrame(pts);
    return pts >= 29'000'000 && pts <= 31'000'000;
  })) << pts;
  EXPECT_TRUE(player_->Paused());
}

// Stop without waiting returns at once; the stop state comes later, and the next Open waits
// for the old file to close.
TEST_F(PlayerTest, StopWithoutWaitingThenOpenAgain) {
  OpenSample(Sample::kAviMpeg4Mp3);
  ASSERT_TRUE(WaitForPictures(1));
  player_->Stop(false);
  OpenSample(Sample::kMkvVideoOnly);
  EXPECT_TRUE(
      WaitFor([&] { return events_.CountOf(psStop) == 1 && events_.CountOf(psPlay) == 2; }));
  EXPECT_TRUE(WaitForPictures(2));
  EXPECT_EQ(events_.FileOpens().size(), 2u);
}

// Events raised while the main thread is busy are delivered there, and state changes that
// pile up collapse into the latest.
TEST_F(PlayerTest, EventsReachTheMainThread) {
  std::vector<bool> on_main;
  player_->OnState = [&](TCustomMediaPlayer*, TPlayState) {
    on_main.push_back(platform::MainThread::IsMainThread());
  };
  OpenSample(Sample::kAviMpeg4Mp3);
  ASSERT_TRUE(WaitForPictures(1));
  player_->Pause();
  player_->Resume();
  player_->Stop(true);
  ASSERT_FALSE(on_main.empty());
  for (bool main : on_main) EXPECT_TRUE(main);
}

}  // namespace
}  // namespace korvex::engine
