// Picture watermarks: a BMP or PNG file blended over the frame at its own size, a PNG with its
// alpha channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/bitmap/bitmap24.h"
#include "workflow/watermark_entry.h"

namespace korvex::workflow {

// The largest watermark picture file read: a 32-bit BMP of 8192 x 8192 pixels with its headers,
// larger than any output picture.
inline constexpr size_t kMaxWatermarkFileBytes = (size_t{256} << 20) + (size_t{1} << 20);

// A watermark picture: its colours and, when the file carries one, the opacity of each pixel.
struct WatermarkPicture {
  engine::Bitmap24 Colours;
  // Width * Height opacities 0..255, rows top first; empty when every pixel is opaque.
  std::vector<uint8_t> Alpha;

  int Width() const { return Colours.Width(); }
  int Height() const { return Colours.Height(); }
  uint8_t AlphaAt(int x, int y) const {
    return Alpha.empty() ? 255 : Alpha[static_cast<size_t>(y) * Width() + x];
  }
};

// The watermark picture in `file`, read only from a regular file of at most
// kMaxWatermarkFileBytes: a PNG file (recognised by its signature, read by QtGui with its
// alpha channel) or a BMP of any depth the engine's reader takes (its alpha is dropped).
// Throws engine::BitmapError "Cannot read the picture <path>: <reason>".
WatermarkPicture ReadWatermarkPicture(const std::string& file);

// Mixes `picture` into `frame` with its top-left corner at (x, y) as BlendBitmap does, each
// pixel with `alpha` scaled by its own opacity: a fully opaque pixel blends exactly as
// BlendBitmap would, a fully transparent one leaves the frame as it was.
void BlendWatermarkPicture(engine::Bitmap24& frame, const WatermarkPicture& picture, int x, int y,
                           int alpha);

// The pictures of a job's watermarks, each file read once for the whole conversion rather than
// once per frame. A file that cannot be read or decoded is remembered as such.
class WatermarkPictures {
 public:
  // The picture of the file, or nullptr when it cannot be read.
  const WatermarkPicture* Picture(const std::string& file);

 private:
  std::map<std::string, std::optional<WatermarkPicture>> pictures_;
};

// Blends the picture of mark.ImageFile into the frame with its top-left corner at
// (ImageLeft, ImageTop) and ImageAlpha. A file that cannot be read draws nothing: the
// conversion goes on without that watermark.
void DrawPictureWatermark(engine::Bitmap24& frame, const TWmRec& mark, WatermarkPictures& pictures);

}  // namespace korvex::workflow
