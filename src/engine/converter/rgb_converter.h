// The conversion between a library picture of any pixel format and a 24-bit BGR bitmap, in
// both directions, for the per-frame hook and the preview. The bitmap and the scaler contexts
// live as long as the converter and are reused frame after frame while the picture's format
// and size stay the same.
#pragma once

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <memory>

#include "engine/bitmap/bitmap24.h"
#include "engine/converter/row_splitter.h"
#include "engine/library_objects.h"

namespace korvex::engine {

// What the hook and the preview log when ToRgb or FromRgb fails.
inline constexpr const char* kToRgbFailure = "Cannot initialize the toRGB conversion context";
inline constexpr const char* kFromRgbFailure = "Cannot initialize the fromRGB conversion context";

class RgbConverter {
 public:
  // `split` shares the work of large 4:2:0 pictures with a helper thread: the top half on the
  // helper, the bottom half on the caller.
  explicit RgbConverter(bool split = false) : split_(split) {}

  // Sets the bitmap to the picture's size and fills it with the picture. A 24-bit BGR picture
  // of even width and height whose rows are as long as the bitmap's is copied as it stands;
  // anything else goes through the to-RGB scaler context straight into the bitmap's rows.
  // False when no scaler context can be made for the picture's format.
  bool ToRgb(const AVFrame& picture);

  // Writes the bitmap into `picture`, a writable picture of the bitmap's size in any format.
  // 4:2:0 pictures of even size go through our own converter (bgr_to_yuv420.h), about five
  // times as fast as the scaler's; other formats through the from-RGB scaler context. False
  // when no scaler context can be made for the format.
  bool FromRgb(AVFrame& picture);

  Bitmap24& Bitmap() { return bitmap_; }

  // Frees the bitmap's pixels and both scaler contexts.
  void Reset();

 private:
  // Converts a 4:2:0 picture whose height is a multiple of 4 in two halves at once, each with
  // its own scaler context: the scaler converts 4:2:0 to BGR row pair by row pair, so the
  // halves join without a seam.
  bool SplitToRgb(const AVFrame& picture);

  bool split_;
  Bitmap24 bitmap_;
  ScalerContextPtr to_rgb_;
  ScalerContextPtr to_rgb_lower_;  // the bottom half, when split
  ScalerContextPtr from_rgb_;
  std::unique_ptr<RowSplitter> splitter_;  // made on first split
};

}  // namespace korvex::engine
