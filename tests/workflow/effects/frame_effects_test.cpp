/*
 * Checks that ApplyFrameEffects runs the picture pass and then the exposure pass only for settings
 * off neutral, and draws each watermark entry whose time window holds the frame's timestamp in
 * microseconds. Each test builds its reference by calling AdjustPicture, AdjustExposure or known
 * colours directly and compares whole frames. The boolean result tells whether anything was
 * applied. Drawing waits on the frame's Canvas() lock.
 */
#include "workflow/effects/frame_effects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <ostream>
#include <thread>

#include "bitmap_test_util.h"
#include "engine/bitmap/bitmap24.h"
#include "workflow/effects/exposure_adjust.h"
#include "workflow/effects/picture_adjust.h"
#include "workflow/watermark_entry.h"

namespace korvex::workflow {
namespace {

using engine::Bitmap24;
using engine::Rgb;
using engine::testing::NoisePicture;

// An opaque box of one colour at (left, top), 4 x 4 pixels, shown from second 5 to 10.
TWmRec Box(int left, int top, uint32_t colour) {
  TWmRec mark;
  // A single space gives the text entry content; an entry whose text is empty draws nothing, as
  // the test of entries without content shows.
  mark.WmText = " ";
  mark.TextLeft = left;
  mark.TextTop = top;
  mark.TextWidth = 4;
  mark.TextHeight = 4;
  mark.TextAlpha = 255;
  mark.OpaqueBack = true;
  mark.BackColor = colour;
  // Seconds 5 to 10 cover timestamps 5'000'000 to 10'999'999 microseconds, because the end second
  // is shown through its last microsecond.
  mark.StartSec = 5;
  mark.EndSec = 10;
  return mark;
}

TEST(FrameEffectsTest, NeutralSettingsLeaveEveryByteAlone) {
  // Width 7 leaves 3 bytes of padding per row; they stay as well.
  Bitmap24 frame = NoisePicture(7, 5, 31);
  const Bitmap24 before = frame;
  // Default effects are neutral and hold no watermarks, so the call reports false even at 7
  // seconds.
  EXPECT_FALSE(ApplyFrameEffects(frame, FrameEffects{}, 7'000'000));
  EXPECT_EQ(std::memcmp(frame.Data(), before.Data(), frame.SizeBytes()), 0);
}

// Neutral values, as the reference below tests them, are brightness 255, contrast 0, saturation
// 255 and exposure 0.
struct AdjustCase {
  int brightness;
  int contrast;
  int saturation;
  int exposure;
};

// Lets GoogleTest print the settings of a failing case by name.
void PrintTo(const AdjustCase& c, std::ostream* out) {
  *out << "brightness " << c.brightness << ", contrast " << c.contrast << ", saturation "
       << c.saturation << ", exposure " << c.exposure;
}

class FrameAdjustTest : public ::testing::TestWithParam<AdjustCase> {};

// Any one setting off neutral runs its pass; the picture pass comes before the exposure, also
// where both run as one. The odd width gives the vector paths a tail and the rows padding.
TEST_P(FrameAdjustTest, RunsThePassesThatAreNotNeutral) {
  const AdjustCase& c = GetParam();
  const Bitmap24 before = NoisePicture(77, 8, 32);
  Bitmap24 frame = before;
  FrameEffects effects;
  effects.Brightness = c.brightness;
  effects.Contrast = c.contrast;
  effects.Saturation = c.saturation;
  effects.Exposure = c.exposure;
  EXPECT_TRUE(ApplyFrameEffects(frame, effects, 0));

  Bitmap24 expected = before;
  // The reference runs the picture pass whenever any of its three settings is off neutral, then
  // exposure, which is the order the frame must match.
  if (c.brightness != 255 || c.contrast != 0 || c.saturation != 255) {
    AdjustPicture(expected, c.brightness, c.contrast, c.saturation);
  }
  if (c.exposure != 0) AdjustExposure(expected, c.exposure);
  EXPECT_EQ(frame, expected);
  // Each case must change the frame, so the equality above cannot come from both sides doing
  // nothing.
  EXPECT_NE(frame, before);
}

// Single settings one step off neutral, mixed settings, and values far out of range such as
// saturation 65535 or exposure -400.
INSTANTIATE_TEST_SUITE_P(Settings, FrameAdjustTest,
                         ::testing::Values(AdjustCase{254, 0, 255, 0}, AdjustCase{255, 10, 255, 0},
                                           AdjustCase{255, 0, 200, 0}, AdjustCase{255, 0, 255, 30},
                                           AdjustCase{200, 40, 400, -60},
                                           AdjustCase{280, 20, 300, 12},
                                           AdjustCase{255, -100, 0, 255},
                                           AdjustCase{512, 99, 65535, -400},
                                           AdjustCase{0, 0, 255, 5}));

TEST(FrameEffectsTest, WatermarkShowsThroughItsLastWholeSecond) {
  struct Case {
    int64_t pts_us;
    bool shown;
  };
  FrameEffects effects;
  effects.Watermarks = {Box(1, 1, 0x00FFFFFF)};
  for (const Case& c : {Case{4'999'999, false}, Case{5'000'000, true}, Case{10'999'999, true},
                        Case{11'000'000, false}, Case{-1, false}}) {
    Bitmap24 frame(8, 8);
    EXPECT_EQ(ApplyFrameEffects(frame, effects, c.pts_us), c.shown) << c.pts_us;
    // The frame starts all black, and pixel (2, 2) lies inside the box, which covers columns and
    // rows 1 to 4.
    EXPECT_EQ(frame.Pixel(2, 2) != Rgb{}, c.shown) << c.pts_us;
  }
}

TEST(FrameEffectsTest, LaterWatermarksCoverEarlierOnes) {
  FrameEffects effects;
  // The first box covers 0 to 3 and the second 2 to 5, so they overlap at 2 to 3. Colours are
  // 0x00BBGGRR, and a full-alpha box lands at 254, not 255.
  effects.Watermarks = {Box(0, 0, 0x000000FF), Box(2, 2, 0x00FF0000)};
  Bitmap24 frame(8, 8);
  ApplyFrameEffects(frame, effects, 6'000'000);
  EXPECT_EQ(frame.Pixel(1, 1), (Rgb{254, 0, 0}));  // only the first, red
  EXPECT_EQ(frame.Pixel(3, 3), (Rgb{0, 0, 254}));  // both: the second, blue, on top
  EXPECT_EQ(frame.Pixel(5, 5), (Rgb{0, 0, 254}));  // only the second
}

TEST(FrameEffectsTest, EntriesWithoutContentForTheirKindDrawNothing) {
  TWmRec text_without_text = Box(0, 0, 0x00FFFFFF);
  text_without_text.WmText.clear();
  text_without_text.ImageFile = "/nonexistent.bmp";
  TWmRec picture_without_file = Box(0, 0, 0x00FFFFFF);
  picture_without_file.WmKind = kPictureWatermark;
  TWmRec unknown_kind = Box(0, 0, 0x00FFFFFF);
  unknown_kind.WmKind = 2;
  FrameEffects effects;
  effects.Watermarks = {text_without_text, picture_without_file, unknown_kind};
  Bitmap24 frame(8, 8);
  // At 5 seconds the window is open, so the false result and the unchanged frame come only from
  // the entries' missing content.
  EXPECT_FALSE(ApplyFrameEffects(frame, effects, 5'000'000));
  EXPECT_EQ(frame, Bitmap24(8, 8));
}

TEST(FrameEffectsTest, WaitsForTheCanvasLock) {
  Bitmap24 frame(8, 8);
  FrameEffects effects;
  effects.Watermarks = {Box(1, 1, 0x00FFFFFF)};
  std::atomic<bool> done = false;
  // The test takes the frame's canvas lock before the worker starts, so the worker's draw has to
  // block on it.
  std::unique_lock canvas(frame.Canvas());
  std::thread worker([&] {
    ApplyFrameEffects(frame, effects, 5'000'000);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // After 50 ms the worker is still waiting; done turns true only once the lock is released.
  EXPECT_FALSE(done);
  canvas.unlock();
  worker.join();
  EXPECT_TRUE(done);
  EXPECT_NE(frame.Pixel(2, 2), Rgb{});
}

}  // namespace
}  // namespace korvex::workflow
