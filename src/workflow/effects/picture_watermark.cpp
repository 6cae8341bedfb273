/*
 * Loads watermark pictures and blends them into frames. ReadWatermarkPicture reads a file's bytes
 * once. PNG data, found by its signature, goes through Qt's decoder into Bitmap24 colours plus a
 * per-pixel alpha; any other file goes to the engine's BMP reader with no alpha. WatermarkPictures
 * keeps one decoded picture, or its failure, per file name, so DrawPictureWatermark can be called
 * for each frame without reading the file again.
 */
#include "workflow/effects/picture_watermark.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cstring>

#include "engine/bitmap/bitmap_error.h"
#include "engine/bitmap/bmp_file.h"
#include "engine/bitmap/picture_file.h"
#include "workflow/effects/bitmap_blend.h"

namespace korvex::workflow {

namespace {

constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The size test comes first, so a file shorter than eight bytes is never compared past its end.
bool IsPng(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= kPngSignature.size() &&
         std::memcmp(bytes.data(), kPngSignature.data(), kPngSignature.size()) == 0;
}

[[noreturn]] void Refuse(const std::string& file, const std::string& reason) {
  throw engine::BitmapError("Cannot read the picture " + file + ": " + reason);
}

WatermarkPicture DecodePng(const std::string& file, const std::vector<uint8_t>& bytes) {
  // fromRawData does not copy, so `bytes` must outlive data, buffer and reader; all three are
  // locals of this call.
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  // The size is checked before any pixel is decoded, so that a small file announcing a huge
  // picture costs nothing.
  const QSize size = reader.size();
  if (size.width() > engine::kMaxBitmapSide || size.height() > engine::kMaxBitmapSide) {
    Refuse(file, "the picture is larger than " + std::to_string(engine::kMaxBitmapSide) +
                     " pixels a side");
  }
  QImage image = reader.read();
  if (image.isNull()) Refuse(file, reader.errorString().toStdString());

  // Asked before the conversion, because after converting to Format_ARGB32 every image reports an
  // alpha channel, and an opaque PNG would then get a needless all-255 Alpha.
  const bool has_alpha = image.hasAlphaChannel();
  image = image.convertToFormat(QImage::Format_ARGB32);
  WatermarkPicture picture;
  picture.Colours = engine::Bitmap24(image.width(), image.height());
  // Alpha is row-major with no padding, Width * Height bytes, matching AlphaAt's y * Width() + x.
  if (has_alpha) picture.Alpha.resize(static_cast<size_t>(image.width()) * image.height());
  for (int y = 0; y < image.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uint8_t* out = picture.Colours.Row(y);
    for (int x = 0; x < image.width(); ++x, out += 3) {
      // Bitmap24 pixels are stored B, G, R, so the channels are written in reverse of Qt's red,
      // green, blue naming.
      out[0] = static_cast<uint8_t>(qBlue(in[x]));
      out[1] = static_cast<uint8_t>(qGreen(in[x]));
      out[2] = static_cast<uint8_t>(qRed(in[x]));
      if (has_alpha) {
        picture.Alpha[static_cast<size_t>(y) * image.width() + x] =
            static_cast<uint8_t>(qAlpha(in[x]));
      }
    }
  }
  return picture;
}

}  // namespace

WatermarkPicture ReadWatermarkPicture(const std::string& file) {
  const std::vector<uint8_t> bytes = engine::ReadPictureFile(file, kMaxWatermarkFileBytes);
  if (IsPng(bytes)) return DecodePng(file, bytes);
  // Read once more by the BMP reader, whose messages name the file; pictures are read once
  // per conversion, so the second read costs little.
  return WatermarkPicture{engine::ReadBmpFile(file, kMaxWatermarkFileBytes), {}};
}

void BlendWatermarkPicture(engine::Bitmap24& frame, const WatermarkPicture& picture, int x, int y,
                           int alpha) {
  // A picture without alpha is fully opaque, so the plain bitmap blend gives the same result.
  if (picture.Alpha.empty()) {
    BlendBitmap(frame, picture.Colours, x, y, alpha);
    return;
  }
  // Zero returns early: every take would be 0 and the frame would stay as it is.
  alpha = std::clamp(alpha, 0, 255);
  if (alpha == 0) return;
  // left, top, right and bottom are frame coordinates of the covered pixels; subtracting x and y
  // gives the matching picture pixel.
  const auto [left, top, right, bottom] = CoveredBy(frame, x, y, picture.Width(), picture.Height());
  for (int64_t row = top; row < bottom; ++row) {
    const int source_y = static_cast<int>(row - y);
    const uint8_t* in = picture.Colours.Row(source_y) + 3 * (left - x);
    uint8_t* out = frame.Row(static_cast<int>(row)) + 3 * left;
    for (int64_t column = left; column < right; ++column, in += 3, out += 3) {
      // Rounded, so that an opaque pixel takes exactly `alpha`, as BlendBitmap does.
      const int take =
          (alpha * picture.AlphaAt(static_cast<int>(column - x), source_y) + 127) / 255;
      // keep is 256 - take, so a transparent pixel (take 0) leaves out[c] exact, since (v * 256)
      // >> 8 = v. Example: alpha 255 and opacity 255 give take (65025 + 127) / 255 = 255 and keep
      // 1; alpha 128 with opacity 255 gives take 128.
      const int keep = 256 - take;
      for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>((out[c] * keep + in[c] * take) >> 8);
    }
  }
}

const WatermarkPicture* WatermarkPictures::Picture(const std::string& file) {
  // try_emplace adds an empty entry for a new file, so a file that fails stays nullopt and is not
  // read again on later frames.
  auto [entry, added] = pictures_.try_emplace(file);
  if (added) {
    try {
      entry->second = ReadWatermarkPicture(file);
    } catch (const engine::BitmapError&) {
      // A missing or broken picture must not stop the conversion on the worker thread; the
      // frames simply go out without this watermark.
    }
  }
  return entry->second ? &*entry->second : nullptr;
}

void DrawPictureWatermark(engine::Bitmap24& frame, const TWmRec& mark,
                          WatermarkPictures& pictures) {
  // A null picture means the file could not be read, and the frame is then left untouched.
  if (const WatermarkPicture* picture = pictures.Picture(mark.ImageFile))
    BlendWatermarkPicture(frame, *picture, mark.ImageLeft, mark.ImageTop, mark.ImageAlpha);
}

}  // namespace korvex::workflow
