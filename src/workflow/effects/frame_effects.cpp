#include "workflow/effects/frame_effects.h"

#include <algorithm>
#include <mutex>

#include "workflow/effects/exposure_adjust.h"
#include "workflow/effects/picture_adjust.h"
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

}  // namespace

bool WatermarkDraws(const TWmRec& mark) {
  return (mark.WmKind == kTextWatermark && !mark.WmText.empty()) ||
         (mark.WmKind == kPictureWatermark && !mark.ImageFile.empty());
}

bool ChangesFrames(const FrameEffects& effects) {
  return AdjustsColours(effects) || effects.Exposure != kNeutralExposure ||
         std::any_of(effects.Watermarks.begin(), effects.Watermarks.end(), WatermarkDraws);
}

bool ApplyFrameEffects(engine::Bitmap24& frame, const FrameEffects& effects, int64_t pts_us) {
  const std::lock_guard canvas(frame.Canvas());
  const bool exposes = effects.Exposure != kNeutralExposure;
  if (AdjustsColours(effects) && exposes) {
    AdjustPictureAndExposure(frame, effects.Brightness, effects.Contrast, effects.Saturation,
                             effects.Exposure);
  } else if (AdjustsColours(effects)) {
    AdjustPicture(frame, effects.Brightness, effects.Contrast, effects.Saturation);
  } else if (exposes) {
    AdjustExposure(frame, effects.Exposure);
  }

  bool changed = AdjustsColours(effects) || exposes;
  const int64_t second = pts_us / 1000000;
  for (const TWmRec& mark : effects.Watermarks) {
    if (second < mark.StartSec || second > mark.EndSec || !WatermarkDraws(mark)) continue;
    changed = true;
    if (mark.WmKind == kTextWatermark) {
      DrawTextWatermark(frame, mark);
    } else {
      DrawPictureWatermark(frame, mark, effects.Pictures);
    }
  }
  return changed;
}

}  // namespace korvex::workflow
