// Seeks in a file whose key frames lie far apart: the picture shown is the first one at or
// after the target, whether the step goes forward or back and whether sound plays.
#include <gtest/gtest.h>

#include "player_fixture.h"

namespace korvex::engine {
namespace {

using fixtures::Sample;
using std::chrono::milliseconds;

constexpr double kFrame = 0.1;  // the long-GOP sample's 10 pictures a second

struct SeekCase {
  const char* name;
  int64_t from, target;  // microseconds
  bool backward;
};

void PrintTo(const SeekCase& seek, std::ostream* out) { *out << seek.name; }

class LongGopSeekTest : public PlayerTest, public ::testing::WithParamInterface<SeekCase> {};

// Paused at `from`, a seek to `target` shows one picture, the one at the target: not the key
// frame before it (0 s or 10 s), nor one after the target.
TEST_P(LongGopSeekTest, PausedSeekShowsThePictureAtTheTarget) {
  const SeekCase& seek = GetParam();
  OpenSample(Sample::kAviLongGop, false, true);
  ASSERT_TRUE(WaitFor([&] { return events_.CountOf(psPause) == 1; }));
  for (const auto& [position, flags] :
       {std::pair{seek.from, TSeekFlags{sfBackward}},
        std::pair{seek.target, seek.backward ? TSeekFlags{sfBackward} : TSeekFlags{}}}) {
    const int64_t shown = surface_.PresentedCount();
    player_->Seek(position, flags, true);
    ASSERT_TRUE(WaitFor([&] { return surface_.PresentedCount() > shown; })) << position;
    Settle(milliseconds(100));
    const double time = surface_.Latest()->picture_time;
    EXPECT_GE(time, position / 1e6 - 0.001) << position;
    EXPECT_LT(time, position / 1e6 + kFrame) << position;
  }
  EXPECT_TRUE(player_->Paused());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, LongGopSeekTest,
    ::testing::Values(SeekCase{"ForwardFromTheStart", 0, 5'000'000, false},
                      SeekCase{"ForwardInsideTheFirstGroup", 2'000'000, 7'000'000, false},
                      SeekCase{"ForwardJustBeforeTheSecondKeyFrame", 4'500'000, 9'500'000, false},
                      SeekCase{"ForwardPastTheSecondKeyFrame", 6'000'000, 11'000'000, false},
                      SeekCase{"ForwardBetweenPictures", 1'000'000, 6'050'000, false},
                      SeekCase{"BackInsideTheSecondGroup", 11'500'000, 10'500'000, true},
                      SeekCase{"BackAcrossTheSecondKeyFrame", 11'000'000, 6'000'000, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Playing with sound, a step forward goes on from the target: every picture shown after it
// lies at or after the target, and the sound starts there too, so that the pictures do not
// wait for sound from before it.
TEST_F(PlayerTest, PlayingSeekWithSoundGoesOnFromTheTarget) {
  OpenSample(Sample::kAviLongGop, true);
  ASSERT_TRUE(WaitForPictures(3));
  const int64_t target = 5'000'000;
  player_->Seek(target, {}, true);
  const int64_t shown = surface_.PresentedCount();
  ASSERT_TRUE(WaitForPictures(5));
  EXPECT_GE(surface_.Latest()->picture_time, target / 1e6 - 0.001);
  // The sound clock runs from the target, not from the key frame at 0 s.
  const double audio_clock = surface_.Latest()->audio_clock;
  EXPECT_GE(audio_clock, target / 1e6 - 0.2) << surface_.PresentedCount() - shown;
}

}  // namespace
}  // namespace korvex::engine
