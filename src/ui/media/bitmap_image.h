// The engine's 24-bit bitmaps as Qt images and back, for drawing and for snapshots.
#pragma once

#include <QImage>

#include "engine/bitmap/bitmap24.h"

namespace korvex::ui {

// An image over the bitmap's own pixels, without a copy: valid while the bitmap lives
// unchanged. Null for an empty bitmap.
QImage ImageView(const engine::Bitmap24& bitmap);

// A copy of the image's pixels in the engine's form; empty for a null image.
engine::Bitmap24 BitmapOf(const QImage& image);

}  // namespace korvex::ui
