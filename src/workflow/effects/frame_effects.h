// Everything a job does to each decoded frame: its picture adjustment, then its watermarks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/bitmap/bitmap24.h"
#include "workflow/effects/byte_curve.h"
#include "workflow/effects/picture_adjust_paths.h"
#include "workflow/effects/picture_watermark.h"
#include "workflow/effects/pixel_rows.h"
#include "workflow/watermark_entry.h"

namespace korvex::workflow {

// The neutral values leave the frame alone: no adjustment runs for them.
inline constexpr int kNeutralBrightness = 255;
inline constexpr int kNeutralContrast = 0;
inline constexpr int kNeutralSaturation = 255;
inline constexpr int kNeutralExposure = 0;

struct FrameEffects {
  int Brightness = kNeutralBrightness;
  int Contrast = kNeutralContrast;
  int Saturation = kNeutralSaturation;
  int Exposure = kNeutralExposure;
  // In drawing order: later watermarks cover earlier ones.
  std::vector<TWmRec> Watermarks;
  // Filled as the watermarks' pictures are first needed; a cache, so it may change while the
  // effects are otherwise read only.
  mutable WatermarkPictures Pictures;
};

// True when the watermark has something to draw for its kind: a text watermark its text, a
// picture watermark its file name.
bool WatermarkDraws(const TWmRec& mark);

// True when ApplyFrameEffects would change frames at all: an adjustment away from neutral, or a
// watermark that draws.
bool ChangesFrames(const FrameEffects& effects);

// Holds the frame's canvas lock throughout. Adjusts brightness, contrast and saturation
// unless all three are neutral, then the exposure unless it is 0, then draws each watermark
// whose span of whole seconds holds the frame's time pts_us / 1000000 (truncated): text
// watermarks with a text, picture watermarks with a file name. False when none of that ran,
// so the frame is as it was.
bool ApplyFrameEffects(engine::Bitmap24& frame, const FrameEffects& effects, int64_t pts_us);

// The adjustment of ApplyFrameEffects alone, ready to run on any band of a frame's rows with
// the same pixels as on the whole frame: brightness, contrast and saturation, then the
// exposure, folded into one pass where both are on.
class PixelAdjustment {
 public:
  explicit PixelAdjustment(const FrameEffects& effects);
  // False when the effects adjust nothing.
  bool Adjusts() const { return kind_ != Kind::kNone; }
  void Run(const PixelRows& rows) const;

 private:
  enum class Kind { kNone, kPicture, kExposure };
  Kind kind_ = Kind::kNone;
  PictureCurves picture_{};
  ByteCurve exposure_{};
};

// Rows from `first` up to `end`.
struct RowSpan {
  int first = 0;
  int end = 0;
  bool Empty() const { return first >= end; }
};

// The rows of a frame `height` rows high that the watermarks of ApplyFrameEffects draw on at
// pts_us; empty when none draws. Reads the watermarks' pictures as DrawFrameMarks would.
RowSpan MarkedRows(const FrameEffects& effects, int64_t pts_us, int height);

// The watermarks of ApplyFrameEffects alone, with the frame's canvas lock held; false when
// none was drawn.
bool DrawFrameMarks(engine::Bitmap24& frame, const FrameEffects& effects, int64_t pts_us);

}  // namespace korvex::workflow
