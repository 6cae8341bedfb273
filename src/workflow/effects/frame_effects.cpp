/*
 * Applies a job's per-frame effects: at most one pixel adjustment, then the watermarks whose span
 * of whole seconds holds the frame's time. PixelAdjustment picks its pass once, at construction:
 * the picture curves, with the exposure folded into their light table when both are on, or the
 * exposure curve alone, or nothing. MarkedRows reports the union of rows the showing watermarks
 * cover, clamped to the frame, so a caller can limit work to them. ApplyFrameEffects takes the
 * canvas lock, runs the adjustment over every row, then draws the marks.
 */
#include "workflow/effects/frame_effects.h"

#include <algorithm>
#include <mutex>

#include "workflow/effects/exposure_adjust_paths.h"
#include "workflow/effects/picture_watermark.h"
#include "workflow/effects/text_watermark.h"

namespace korvex::workflow {

namespace {

// Brightness 255 is not the identity of AdjustPicture (it lowers values by one step), so the
// neutral settings must skip the pass rather than run it.
bool AdjustsColours(const FrameEffects& effects) {
  return effects.Brightness != kNeutralBrightness || effects.Contrast != kNeutralContrast ||
         effects.Saturation != kNeutralSaturation;
}

// Whether the mark shows at the frame's time, in whole seconds.
bool Shows(const TWmRec& mark, int64_t pts_us) {
  // Division truncates toward zero: 2,999,999 us is second 2, and any time above -1 s counts as
  // second 0.
  const int64_t second = pts_us / 1000000;
  return second >= mark.StartSec && second <= mark.EndSec && WatermarkDraws(mark);
}

}  // namespace

bool WatermarkDraws(const TWmRec& mark) {
  return (mark.WmKind == kTextWatermark && !mark.WmText.empty()) ||
         (mark.WmKind == kPictureWatermark && !mark.ImageFile.empty());
}

bool ChangesFrames(const FrameEffects& effects) {
  return AdjustsColours(effects) || effects.Exposure != kNeutralExposure ||
         std::any_of(effects.Watermarks.begin(), effects.Watermarks.end(), WatermarkDraws);
}

PixelAdjustment::PixelAdjustment(const FrameEffects& effects) {
  // When brightness, contrast or saturation is also off neutral, the exposure goes into the
  // picture's light table, so one pass does both; with everything neutral kind_ stays kNone and
  // Run does nothing.
  const bool exposes = effects.Exposure != kNeutralExposure;
  if (AdjustsColours(effects)) {
    kind_ = Kind::kPicture;
    picture_ = exposes
                   ? MakePictureCurves(effects.Brightness, effects.Contrast, effects.Saturation,
                                       effects.Exposure)
                   : MakePictureCurves(effects.Brightness, effects.Contrast, effects.Saturation);
  } else if (exposes) {
    kind_ = Kind::kExposure;
    exposure_ = ExposureCurve(effects.Exposure);
  }
}

void PixelAdjustment::Run(const PixelRows& rows) const {
  if (kind_ == Kind::kPicture) AdjustPictureRows(rows, picture_);
  if (kind_ == Kind::kExposure) AdjustExposureRows(rows, exposure_);
}

RowSpan MarkedRows(const FrameEffects& effects, int64_t pts_us, int height) {
  // Starts inverted (first = height, end = 0) so that the first span taken replaces both ends;
  // with no span taken it stays empty and {0, 0} is returned.
  RowSpan span{height, 0};
  const auto take = [&](int64_t top, int64_t rows) {
    // Clamping keeps spans that reach past the frame: with height 100, top 90 and 20 rows give
    // rows 90 to 100, while top -30 and 20 rows give nothing.
    const int64_t first = std::clamp<int64_t>(top, 0, height);
    const int64_t end = std::clamp<int64_t>(top + rows, 0, height);
    if (first >= end) return;
    span.first = std::min(span.first, static_cast<int>(first));
    span.end = std::max(span.end, static_cast<int>(end));
  };
  for (const TWmRec& mark : effects.Watermarks) {
    if (!Shows(mark, pts_us)) continue;
    if (mark.WmKind == kTextWatermark) {
      take(mark.TextTop, mark.TextHeight);
    } else if (const WatermarkPicture* picture = effects.Pictures.Picture(mark.ImageFile)) {
      take(mark.ImageTop, picture->Height());
    }
  }
  return span.Empty() ? RowSpan{} : span;
}

bool DrawFrameMarks(engine::Bitmap24& frame, const FrameEffects& effects, int64_t pts_us) {
  const std::lock_guard canvas(frame.Canvas());
  bool drew = false;
  for (const TWmRec& mark : effects.Watermarks) {
    if (!Shows(mark, pts_us)) continue;
    // Set as soon as a mark shows, before its drawing runs.
    drew = true;
    if (mark.WmKind == kTextWatermark) {
      DrawTextWatermark(frame, mark);
    } else {
      DrawPictureWatermark(frame, mark, effects.Pictures);
    }
  }
  return drew;
}

bool ApplyFrameEffects(engine::Bitmap24& frame, const FrameEffects& effects, int64_t pts_us) {
  const std::lock_guard canvas(frame.Canvas());
  const PixelAdjustment adjustment(effects);
  adjustment.Run(RowsOf(frame));
  const bool drew = DrawFrameMarks(frame, effects, pts_us);
  return adjustment.Adjusts() || drew;
}

}  // namespace korvex::workflow
