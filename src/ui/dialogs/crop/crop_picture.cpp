/*
 * Makes the crop dialog's two pictures: one frame cut to its margins and then adjusted, and a
 * picture scaled into a canvas. CroppedResult takes the left and top margins off first, lets
 * KeptSize settle what the bottom and right margins leave, copies each kept row, then adjusts the
 * copy. FitDraw paints the area colour first, so the canvas around the picture shows it.
 */
#include "ui/dialogs/crop/crop_picture.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

#include "ui/media/bitmap_image.h"

namespace korvex::ui {

engine::Bitmap24 CroppedResult(const engine::Bitmap24& frame, const CropMargins& margins,
                               const workflow::FrameEffects& adjustments) {
  // Clamping keeps the row offsets inside the frame: on a 640-wide frame a left margin of 700
  // becomes 640, so no columns are left.
  const int left = std::clamp(margins.left, 0, frame.Width());
  const int top = std::clamp(margins.top, 0, frame.Height());
  const QSize kept = KeptSize(QSize(frame.Width() - left, frame.Height() - top),
                              CropMargins{0, margins.bottom, 0, margins.right});
  engine::Bitmap24 result(kept.width(), kept.height());
  // Three bytes a pixel, which also sets the left offset in the copy below.
  const size_t row_bytes = static_cast<size_t>(kept.width()) * 3;
  for (int y = 0; y < kept.height(); ++y)
    std::memcpy(result.Row(y), frame.Row(top + y) + static_cast<size_t>(left) * 3, row_bytes);
  // An empty result, such as one whose margins take the whole width, gets no adjustment.
  if (!result.Empty()) workflow::ApplyFrameEffects(result, adjustments, 0);
  return result;
}

void FitDraw(QImage& canvas, const QImage& picture, QSize shown) {
  canvas.fill(kCropAreaColour);
  const QRect target = FitDrawRect(shown, canvas.rect());
  // The canvas is already filled, so a null picture or an empty target still leaves the area
  // colour.
  if (picture.isNull() || target.isEmpty()) return;
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture);
}

}  // namespace korvex::ui
