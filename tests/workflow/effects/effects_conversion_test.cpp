// The application's frame effects as the converter applies them: a task run on a worker, whose
// pictures are decoded and their effects drawn on threads of their own, with the effects'
// plan (the adjustment run band by band as the picture converts, only the watermarks' rows
// converted when nothing else changes), writes the pictures of the task run on the caller's
// thread, where decoding, effects and encoding take turns and every frame makes the whole
// trip to the bitmap and back; only the rows no effect touches stay as decoded, as a run
// without the hook writes them. The pictures are stored losslessly, so that every pixel
// compares.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "engine/converter/media_converter.h"
#include "fixtures/decoded_media.h"
#include "fixtures/sample_media.h"
#include "platform/main_thread.h"
#include "support/temp_environment.h"
#include "workflow/effects/frame_effects.h"
#include "workflow/effects/frame_effects_hook.h"
#include "workflow/watermark_entry.h"

namespace korvex::workflow {
namespace {

using fixtures::Sample;

// A 48 x 32 PNG whose opacity falls from left to right, fully transparent at the right edge.
std::string WriteLogo(const std::string& file) {
  QImage logo(48, 32, QImage::Format_ARGB32);
  for (int y = 0; y < logo.height(); ++y)
    for (int x = 0; x < logo.width(); ++x)
      logo.setPixel(x, y, qRgba(250 - 4 * x, 60 + 5 * y, 120, 255 - x * 255 / (logo.width() - 1)));
  EXPECT_TRUE(logo.save(QString::fromStdString(file), "PNG"));
  return file;
}

// Every effect on the 2-second sample: the four adjustments throughout, the text mark in the
// first second and the picture mark in the second.
FrameEffects AllEffects(const std::string& logo) {
  FrameEffects effects;
  effects.Brightness = 300;
  effects.Contrast = 25;
  effects.Saturation = 180;
  effects.Exposure = -15;
  TWmRec text;
  text.WmKind = kTextWatermark;
  text.WmText = "Korvex";
  text.WmFont.Color = 0x0000FFFF;
  text.TextLeft = 12;
  text.TextTop = 150;
  text.TextWidth = 120;
  text.TextHeight = 30;
  text.TextAlpha = 210;
  text.StartSec = 0;
  text.EndSec = 0;
  TWmRec picture;
  picture.WmKind = kPictureWatermark;
  picture.ImageFile = logo;
  picture.ImageLeft = 250;
  picture.ImageTop = 190;
  picture.ImageAlpha = 200;
  picture.StartSec = 1;
  picture.EndSec = 1;
  effects.Watermarks = {text, picture};
  return effects;
}

// The decoded frames of each span and the edges between them are the same, pixel for pixel:
// the rows the effects touch as the whole way's, the others as the plain run's.
void ExpectSamePictures(const std::string& planned, const std::string& whole_way,
                        const std::string& plain, const FrameEffects& effects) {
  const std::set<int> frames = {0, 12, 24, 25, 37, 49};
  const std::map<int, fixtures::RgbPicture> actual = fixtures::DecodePictures(planned, frames);
  const std::map<int, fixtures::RgbPicture> whole = fixtures::DecodePictures(whole_way, frames);
  const std::map<int, fixtures::RgbPicture> untouched = fixtures::DecodePictures(plain, frames);
  const bool adjusts = PixelAdjustment(effects).Adjusts();
  for (const int index : frames) {
    SCOPED_TRACE("frame " + std::to_string(index));
    const fixtures::RgbPicture& a = actual.at(index);
    ASSERT_EQ(a.width, whole.at(index).width);
    ASSERT_EQ(a.height, whole.at(index).height);
    // The sample runs at 25 frames a second; the hook's rows go by whole row pairs.
    const RowSpan marked = MarkedRows(effects, index * 40'000, a.height);
    const int first = marked.Empty() ? a.height : marked.first & ~1;
    const int end = marked.Empty() ? a.height : (marked.end + 1) & ~1;
    int differing = 0;
    for (int y = 0; y < a.height; ++y) {
      // Turned into RGB, the rows next to the band take chroma from both sides of its edge.
      if (!adjusts && (y == first - 1 || y == end)) continue;
      const bool touched = adjusts || (y >= first && y < end);
      const fixtures::RgbPicture& e = touched ? whole.at(index) : untouched.at(index);
      for (int x = 0; x < a.width; ++x) {
        const fixtures::Rgb p = a.At(x, y), q = e.At(x, y);
        if (p.r != q.r || p.g != q.g || p.b != q.b) ++differing;
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

class EffectsConversionTest : public testing::TempEnvironment {
 protected:
  enum class Way { kPlain, kWhole, kPlanned };

  // Converts the sample plainly, with the effects as the hook handler on the whole bitmap, or
  // with them planned as the application hooks; `workers` as StartTask takes it. Returns the
  // number of frames the hook saw.
  int Convert(const std::string& output, const FrameEffects& effects, Way way, int workers) {
    engine::TMediaConverter converter;
    EXPECT_TRUE(converter.LoadAVLib("")) << converter.LastErrMsg();
    int hooked = 0;
    if (way == Way::kWhole) {
      converter.SetOnCustomHook([&](engine::TCustomMediaConverter*, engine::THookInfo* info) {
        info->Update = ApplyFrameEffects(*info->Bitmap, effects, info->PTS);
        ++hooked;
      });
    }
    if (way == Way::kPlanned) {
      converter.SetOnCustomHookPlan([&](engine::TCustomMediaConverter*, engine::THookPlan* plan) {
        PlanFrameEffects(*plan, effects, plan->PTS);
        ++hooked;
      });
      converter.SetOnCustomHook([&](engine::TCustomMediaConverter*, engine::THookInfo* info) {
        DrawPlannedFrameEffects(*info, effects, info->PTS);
      });
    }
    std::mutex mutex;
    std::string error;
    bool ended = false;
    converter.SetOnTerminate(
        [&](engine::TCustomMediaConverter*, const engine::TTerminateInfo& info) {
          std::lock_guard lock(mutex);
          if (info.HasError) error = info.ErrorMessage;
          if (info.TaskIndex < 0) ended = true;
        });
    const int task = converter.AddTask(fixtures::SamplePath(Sample::kAviMpeg4Mp3));
    EXPECT_GE(task, 0) << converter.LastErrMsg();
    engine::TOutputOptions record;
    record.ExtOptions = "f=avi<CRLF>vcodec=ffv1<CRLF>acodec=mp2";
    record.CustomHook = way != Way::kPlain;
    EXPECT_TRUE(converter.SetOutputFile(task, output, &record)) << converter.LastErrMsg();
    converter.StartTask(workers);
    EXPECT_TRUE(platform::MainThread::WaitPumping(
        [&] {
          std::lock_guard lock(mutex);
          return ended;
        },
        std::chrono::minutes(2), std::chrono::milliseconds(1)));
    std::lock_guard lock(mutex);
    EXPECT_EQ(error, "");
    return hooked;
  }
};

// Only the picture mark, in the second second: the frames of the first go back untouched.
FrameEffects MarkOnly(const std::string& logo) {
  FrameEffects effects = AllEffects(logo);
  effects.Brightness = kNeutralBrightness;
  effects.Contrast = kNeutralContrast;
  effects.Saturation = kNeutralSaturation;
  effects.Exposure = kNeutralExposure;
  effects.Watermarks.erase(effects.Watermarks.begin());
  return effects;
}

// Frames of each span: the text mark's second, the picture mark's, and the edges between.
TEST_F(EffectsConversionTest, PlannedWorkerRunWritesTheWholeWayPictures) {
  const std::string logo = WriteLogo(Root() + "/logo.png");
  struct Case {
    const char* name;
    FrameEffects effects;
  };
  const Case cases[] = {{"every effect", AllEffects(logo)}, {"one mark", MarkOnly(logo)}};
  const std::string plain = Root() + "/plain.avi";
  ASSERT_EQ(Convert(plain, FrameEffects(), Way::kPlain, 1), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string whole_way = Root() + "/" + c.name + " whole way on the caller.avi";
    const std::string planned = Root() + "/" + c.name + " planned on a worker.avi";
    ASSERT_EQ(Convert(whole_way, c.effects, Way::kWhole, 0), 50);
    ASSERT_EQ(Convert(planned, c.effects, Way::kPlanned, 1), 50);
    ExpectSamePictures(planned, whole_way, plain, c.effects);
  }
}

}  // namespace
}  // namespace korvex::workflow
