// The frame effects through the converter's hook with a plan, against the whole way through
// the bitmap: over a table of settings and of pictures (4:2:0 in both ranges, sizes that are
// not a multiple of the hook's bands, odd sizes, 4:2:2, 4:4:4 and BGR), every sample of the
// planned result lies within 1 level of the whole way's, and the rows no effect touches stay
// exactly as decoded.
#include "workflow/effects/frame_effects_hook.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/converter/hook_step.h"
#include "engine/frame_hooks/frame_hook_modules.h"
#include "engine/library_objects.h"
#include "support/temp_environment.h"
#include "workflow/effects/frame_effects.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace korvex::workflow {
namespace {

// A pixel format and size to fill; the 4:2:0 sizes include ones with odd sides and ones not a
// multiple of the hook's bands.
struct PictureCase {
  const char* name;
  AVPixelFormat format;
  int width, height;
};

constexpr PictureCase kPictures[] = {
    {"4:2:0", AV_PIX_FMT_YUV420P, 96, 64},
    {"4:2:0 full range", AV_PIX_FMT_YUVJ420P, 64, 40},
    {"4:2:0, rows not a multiple of the bands", AV_PIX_FMT_YUV420P, 70, 38},
    {"4:2:0 of odd size", AV_PIX_FMT_YUV420P, 65, 33},
    {"4:2:2", AV_PIX_FMT_YUV422P, 48, 30},
    {"4:4:4", AV_PIX_FMT_YUV444P, 40, 24},
    {"BGR", AV_PIX_FMT_BGR24, 36, 20},
};

// A picture with steps and ripples in every plane, so chroma changes from pixel to pixel.
engine::FramePtr MakePicture(const PictureCase& c) {
  // av_frame_get_buffer with alignment 0 chooses its own padding, so a row can be longer than the
  // width and every access below steps rows by linesize.
  engine::FramePtr frame(av_frame_alloc());
  frame->format = c.format;
  frame->width = c.width;
  frame->height = c.height;
  EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
  const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(c.format);
  // BGR24 is one packed plane of 3 bytes per pixel; every YUV format in the table has three
  // planes.
  const bool packed = layout->flags & AV_PIX_FMT_FLAG_RGB;
  for (int plane = 0; plane < (packed ? 1 : 3); ++plane) {
    // Only the chroma planes shrink; plane 0 keeps the full size.
    const int shift_x = plane && !packed ? layout->log2_chroma_w : 0;
    const int shift_y = plane && !packed ? layout->log2_chroma_h : 0;
    // -((-w) >> s) divides by 2^s rounding up: width 65 with shift 1 gives 33, where 65 >> 1 would
    // lose the last column.
    const int width = packed ? c.width * 3 : -((-c.width) >> shift_x);
    const int height = -((-c.height) >> shift_y);
    // Samples wrap to 8 bits; e.g. plane 1 at x 2, y 3 gets 14 + 39 + 50 + 6*5 = 133.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        frame->data[plane][y * frame->linesize[plane] + x] =
            static_cast<uint8_t>(x * 7 + y * 13 + plane * 50 + (x * y % 17) * 5);
  }
  return frame;
}

// Rows of samples of each plane, with the luma rows they cover.
struct PlaneRows {
  // rows_per_sample is the number of luma rows one sample row covers: 2 for 4:2:0 chroma, 1
  // otherwise.
  int width, height, rows_per_sample;
};

PlaneRows RowsOfPlane(const AVFrame& frame, int plane) {
  const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  if (layout->flags & AV_PIX_FMT_FLAG_RGB) return {frame.width * 3, frame.height, 1};
  const int shift_x = plane ? layout->log2_chroma_w : 0;
  const int shift_y = plane ? layout->log2_chroma_h : 0;
  // For 4:2:0 at 65 x 33, plane 1 gives 33 wide, 17 high and 2 rows per sample.
  return {-((-frame.width) >> shift_x), -((-frame.height) >> shift_y), 1 << shift_y};
}

// One plane for packed RGB, three otherwise, matching what MakePicture fills.
int Planes(const AVFrame& frame) {
  return av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format))->flags & AV_PIX_FMT_FLAG_RGB
             ? 1
             : 3;
}

struct SettingsCase {
  const char* name;
  int brightness, contrast, saturation, exposure;
  // The last case's 2'000'000 falls just past the marks' second, while 1'999'999 still shows them.
  int64_t pts_us;  // the marks show in second 1
};

// The rows with 255, 0, 255, 0 use the values the test treats as no adjustment, so only the marks
// or nothing change the picture.
constexpr SettingsCase kSettings[] = {
    {"every adjustment, both marks", 300, 25, 180, -15, 1'200'000},
    {"every adjustment, no mark", 280, 20, 300, 12, 0},
    {"brightness and contrast only", 200, -40, 255, 0, 0},
    {"grey", 255, 0, 0, 0, 0},
    {"exposure only, both marks", 255, 0, 255, 40, 1'000'000},
    {"both marks only", 255, 0, 255, 0, 1'999'999},
    {"nothing at this time", 255, 0, 255, 0, 2'000'000},
};

class FrameEffectsHookTest : public testing::TempEnvironment {
 protected:
  // A text box reaching above the frame's top, and a picture mark with transparency at an odd
  // row, partly below the smaller pictures.
  FrameEffects Effects(const SettingsCase& c) {
    FrameEffects effects;
    effects.Brightness = c.brightness;
    effects.Contrast = c.contrast;
    effects.Saturation = c.saturation;
    effects.Exposure = c.exposure;
    TWmRec box;
    box.WmText = " ";
    box.TextLeft = 5;
    box.TextTop = -3;
    box.TextWidth = 20;
    box.TextHeight = 10;
    box.TextAlpha = 200;
    box.OpaqueBack = true;
    box.BackColor = 0x0030C0F0;
    // Both marks show only in second 1, so the zero-time cases draw no mark at all.
    box.StartSec = box.EndSec = 1;
    TWmRec picture;
    picture.WmKind = kPictureWatermark;
    picture.ImageFile = Logo();
    picture.ImageLeft = 11;
    picture.ImageTop = 17;
    picture.ImageAlpha = 230;
    picture.StartSec = picture.EndSec = 1;
    effects.Watermarks = {box, picture};
    return effects;
  }

  // Alpha drops 20 per column, from 255 at x 0 to 35 at x 11; each call rewrites the same file.
  std::string Logo() {
    const std::string file = Root() + "/logo.png";
    QImage logo(12, 9, QImage::Format_ARGB32);
    for (int y = 0; y < logo.height(); ++y)
      for (int x = 0; x < logo.width(); ++x)
        logo.setPixel(x, y, qRgba(250 - 20 * x, 60 + 20 * y, 120, 255 - x * 20));
    EXPECT_TRUE(logo.save(QString::fromStdString(file), "PNG"));
    return file;
  }

  engine::FrameHookModules modules_;
};

TEST_F(FrameEffectsHookTest, PlannedPicturesLieWithinOneLevelOfTheWholeWay) {
  for (const SettingsCase& settings : kSettings) {
    const FrameEffects effects = Effects(settings);
    for (const PictureCase& picture : kPictures) {
      SCOPED_TRACE(std::string(settings.name) + ", " + picture.name);
      const engine::FramePtr source = MakePicture(picture);

      // Both runs start from clones of one source, which stays unchanged for the untouched-row
      // check.
      engine::FramePtr whole(av_frame_clone(source.get()));
      engine::HookStep whole_way(nullptr);
      // Apart from the handler, this run differs from the planned one only in that its plan
      // callback returns false.
      whole_way.Run(
          *whole, 1, settings.pts_us, [](engine::THookPlan&) { return false; },
          [&](engine::THookInfo& info) {
            info.Update = ApplyFrameEffects(*info.Bitmap, effects, info.PTS);
          },
          modules_);

      engine::FramePtr planned(av_frame_clone(source.get()));
      engine::HookStep planned_way(nullptr);
      int handler_calls = 0;
      planned_way.Run(
          *planned, 1, settings.pts_us,
          [&](engine::THookPlan& plan) {
            PlanFrameEffects(plan, effects, plan.PTS);
            return true;
          },
          [&](engine::THookInfo& info) {
            ++handler_calls;
            DrawPlannedFrameEffects(info, effects, info.PTS);
          },
          modules_);
      ASSERT_TRUE(planned_way.Active());
      ASSERT_EQ(planned->format, source->format);

      const PixelAdjustment adjustment(effects);
      const RowSpan marked = MarkedRows(effects, settings.pts_us, picture.height);
      // Adjustments alone never call the handler; it runs once only when some mark covers rows of
      // this picture.
      EXPECT_EQ(handler_calls, marked.Empty() ? 0 : 1);
      // Without an adjustment, rows outside the marks' row pairs are left as decoded.
      const bool bands =
          picture.format == AV_PIX_FMT_YUV420P || picture.format == AV_PIX_FMT_YUVJ420P;
      // Exact comparison with the source holds only without an adjustment, and then only for
      // even-sized 4:2:0 or when no mark shows; every other case compares all rows with the whole
      // way.
      const bool untouched_rows =
          !adjustment.Adjusts() &&
          ((bands && picture.width % 2 == 0 && picture.height % 2 == 0) || marked.Empty());
      // Marked rows widen to whole row pairs: first 17 and end 27 become 16 and 28; with no mark
      // both are the height, leaving every row untouched.
      const int touched_first = marked.Empty() ? picture.height : marked.first & ~1;
      const int touched_end = marked.Empty() ? picture.height : (marked.end + 1) & ~1;

      int worst = 0, changed_untouched = 0;
      for (int plane = 0; plane < Planes(*source); ++plane) {
        const PlaneRows rows = RowsOfPlane(*source, plane);
        for (int y = 0; y < rows.height; ++y) {
          const int luma_row = y * rows.rows_per_sample;
          // A sample row counts as untouched only if all the luma rows it covers lie outside the
          // touched pair span; e.g. chroma row 8 covers luma rows 16 and 17.
          const bool untouched =
              untouched_rows &&
              (luma_row + rows.rows_per_sample <= touched_first || luma_row >= touched_end);
          for (int x = 0; x < rows.width; ++x) {
            const int p = planned->data[plane][y * planned->linesize[plane] + x];
            const int w = whole->data[plane][y * whole->linesize[plane] + x];
            const int s = source->data[plane][y * source->linesize[plane] + x];
            if (untouched) {
              if (p != s) ++changed_untouched;
            } else {
              // Touched samples may differ from the whole way's by at most 1 level, checked after
              // the loop.
              worst = std::max(worst, std::abs(p - w));
            }
          }
        }
      }
      EXPECT_LE(worst, 1);
      // Untouched samples must match the decoded source exactly.
      EXPECT_EQ(changed_untouched, 0);
    }
  }
}

}  // namespace
}  // namespace korvex::workflow
