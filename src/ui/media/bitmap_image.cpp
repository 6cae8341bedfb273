#include "ui/media/bitmap_image.h"

#include <cstring>

namespace korvex::ui {

QImage ImageView(const engine::Bitmap24& bitmap) {
  if (bitmap.Empty()) return {};
  // Both keep pixels as blue, green, red bytes in rows padded to 4 bytes.
  return QImage(bitmap.Data(), bitmap.Width(), bitmap.Height(), bitmap.Stride(),
                QImage::Format_BGR888);
}

engine::Bitmap24 BitmapOf(const QImage& image) {
  if (image.isNull()) return {};
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  engine::Bitmap24 bitmap(bgr.width(), bgr.height());
  const size_t row_bytes = static_cast<size_t>(bgr.width()) * 3;
  for (int y = 0; y < bgr.height(); ++y)
    std::memcpy(bitmap.Row(y), bgr.constScanLine(y), row_bytes);
  return bitmap;
}

}  // namespace korvex::ui
