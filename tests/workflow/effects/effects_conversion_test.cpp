// The application's frame effects as the converter applies them: a task run on a worker, whose
// pictures are decoded and their effects drawn on threads of their own, writes the same
// pictures as the task run on the caller's thread, where decoding, effects and encoding take
// turns.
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

// The decoded frames of each span and the edges between them are the same, pixel for pixel.
void ExpectSamePictures(const std::string& on_worker, const std::string& on_caller) {
  const std::set<int> frames = {0, 12, 24, 25, 37, 49};
  const std::map<int, fixtures::RgbPicture> expected = fixtures::DecodePictures(on_caller, frames);
  const std::map<int, fixtures::RgbPicture> actual = fixtures::DecodePictures(on_worker, frames);
  for (const int index : frames) {
    SCOPED_TRACE("frame " + std::to_string(index));
    const fixtures::RgbPicture& a = actual.at(index);
    const fixtures::RgbPicture& e = expected.at(index);
    ASSERT_EQ(a.width, e.width);
    ASSERT_EQ(a.height, e.height);
    int differing = 0;
    for (size_t i = 0; i < e.pixels.size(); ++i) {
      const fixtures::Rgb p = a.pixels[i], q = e.pixels[i];
      if (p.r != q.r || p.g != q.g || p.b != q.b) ++differing;
    }
    EXPECT_EQ(differing, 0);
  }
}

class EffectsConversionTest : public testing::TempEnvironment {
 protected:
  // Converts the sample with the effects as the hook handler; `workers` as StartTask takes it.
  // Returns the number of frames the handler saw.
  int Convert(const std::string& output, const FrameEffects& effects, int workers) {
    engine::TMediaConverter converter;
    EXPECT_TRUE(converter.LoadAVLib("")) << converter.LastErrMsg();
    int hooked = 0;
    converter.SetOnCustomHook([&](engine::TCustomMediaConverter*, engine::THookInfo* info) {
      // As the application's handler: a frame left alone skips the way back.
      info->Update = ApplyFrameEffects(*info->Bitmap, effects, info->PTS);
      ++hooked;
    });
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
    record.ExtOptions = "f=avi<CRLF>vcodec=mpeg4<CRLF>qscale=2<CRLF>acodec=mp2";
    record.CustomHook = true;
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
TEST_F(EffectsConversionTest, WorkerRunWritesThePicturesOfTheCallersThread) {
  const std::string logo = WriteLogo(Root() + "/logo.png");
  struct Case {
    const char* name;
    FrameEffects effects;
  };
  const Case cases[] = {{"every effect", AllEffects(logo)}, {"one mark", MarkOnly(logo)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string on_caller = Root() + "/" + c.name + " caller.avi";
    const std::string on_worker = Root() + "/" + c.name + " worker.avi";
    ASSERT_EQ(Convert(on_caller, c.effects, 0), 50);
    ASSERT_EQ(Convert(on_worker, c.effects, 1), 50);
    ExpectSamePictures(on_worker, on_caller);
  }
}

}  // namespace
}  // namespace korvex::workflow
