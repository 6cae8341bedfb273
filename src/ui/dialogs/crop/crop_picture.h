// The pictures of the crop dialog: the result of the job's crop and adjustments on one frame,
// made with the conversion's own effects code, and a picture fitted into an image area.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

#include "engine/bitmap/bitmap24.h"
#include "ui/dialogs/crop/crop_geometry.h"
#include "workflow/effects/frame_effects.h"

namespace korvex::ui {

// The colour of an image area around and before its picture.
inline const QColor kCropAreaColour(166, 202, 240);

// The part of `frame` inside the margins (source pixels; margins past the frame's size cut no
// further than its last pixel), adjusted as the conversion adjusts each frame: brightness,
// contrast and saturation unless all three are neutral, then the exposure unless it is 0. Each
// adjustment works on every pixel alone, so cropping first gives the pixels the conversion
// writes for the same margins.
engine::Bitmap24 CroppedResult(const engine::Bitmap24& frame, const CropMargins& margins,
                               const workflow::FrameEffects& adjustments);

// Fills `canvas` with the area colour and draws `picture` into it, stretched to `shown` (the
// picture's shown shape) as large as the canvas holds, centred (FitDrawRect).
void FitDraw(QImage& canvas, const QImage& picture, QSize shown);

}  // namespace korvex::ui
