/*
 * Places a picture inside a preview canvas with its shape kept, and widens the size of a picture
 * whose pixels are not square.
 */
#include "ui/media/preview_letterbox.h"

#include <algorithm>
#include <cmath>

namespace korvex::ui {

namespace {

// Rounds to the nearest integer, halves to the even neighbour (the default rounding mode).
int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

QRect LetterboxRect(QSize picture, QSize canvas) {
  if (picture.isEmpty() || canvas.isEmpty()) return {};
  const double w = static_cast<double>(picture.width()) / canvas.width();
  const double h = static_cast<double>(picture.height()) / canvas.height();
  // Example: a 1920x1080 picture in a 640x640 canvas gives w = 3 and h = 1.6875, so band = (640 -
  // 360) / 2 = 140 and the rect is (0, 140, 640, 360).
  if (w >= h) {
    const int band = RoundEven((canvas.height() - picture.height() / w) / 2);
    return QRect(0, band, canvas.width(), std::max(canvas.height() - 2 * band, 0));
  }
  const int band = RoundEven((canvas.width() - picture.width() / h) / 2);
  return QRect(band, 0, std::max(canvas.width() - 2 * band, 0), canvas.height());
}

QSize ShownSize(QSize stored, double pixel_shape) {
  // The negated comparison also sends NaN to the square case.
  if (!(pixel_shape > 0) || pixel_shape == 1.0) return stored;
  return QSize(std::max(1, static_cast<int>(std::lround(stored.width() * pixel_shape))),
               stored.height());
}

}  // namespace korvex::ui
