// The conversion between a library picture of any pixel format and a 24-bit BGR bitmap, in
// both directions, for the per-frame hook and the preview. The bitmap and the scaler contexts
// live as long as the converter and are reused frame after frame while the picture's format
// and size stay the same.
#pragma once

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "engine/bitmap/bitmap24.h"
#include "engine/library_objects.h"

namespace korvex::engine {

// What the hook and the preview log when ToRgb or FromRgb fails.
inline constexpr const char* kToRgbFailure = "Cannot initialize the toRGB conversion context";
inline constexpr const char* kFromRgbFailure = "Cannot initialize the fromRGB conversion context";

class RgbConverter {
 public:
  // Sets the bitmap to the picture's size and fills it with the picture. A 24-bit BGR picture
  // of even width and height whose rows are as long as the bitmap's is copied as it stands; the
  // scaler writes a 4:2:0 picture of even height straight into the bitmap, all but its last
  // rows, when the bitmap's rows are aligned for it; anything else goes through the to-RGB
  // scaler context into the RGB buffer, whose rows are then copied into the bitmap. Each way
  // gives the same pixels. False when no scaler context or buffer can be made.
  bool ToRgb(const AVFrame& picture);

  // Writes the bitmap into `picture`, a writable picture of the bitmap's size in any format.
  // 4:2:0 pictures of even size go through our own converter (bgr_to_yuv420.h), about five
  // times as fast as the scaler's; other formats through the from-RGB scaler context, fed
  // from the RGB buffer. False when no scaler context or buffer can be made.
  bool FromRgb(AVFrame& picture);

  // True when the picture converts band by band with the same pixels as whole: a 4:2:0
  // picture of even width and height, cut between row pairs. Other pictures convert whole.
  static bool ConvertsInBands(const AVFrame& picture);

  // ToRgb of the rows from `first` up to `end` of a picture that ConvertsInBands, both even,
  // into the same rows of the bitmap, which takes the picture's size; its other rows keep
  // what they held. The band goes through the RGB buffer, a band of at most kBandRows rows
  // at a time. False when no scaler context or buffer can be made.
  bool ToRgbRows(const AVFrame& picture, int first, int end);
  // FromRgb of the same rows, both even, into a writable picture that ConvertsInBands, of the
  // bitmap's size; its other rows keep what they held.
  bool FromRgbRows(AVFrame& picture, int first, int end);
  // The same for one band of at most kBandRows rows that stays in the RGB buffer, for work
  // that needs no bitmap: ToRgbBand fills the band's rows (BandRows()), FromRgbBand writes
  // them into the same rows of `picture`.
  bool ToRgbBand(const AVFrame& picture, int top, int rows);
  void FromRgbBand(AVFrame& picture, int top, int rows);
  uint8_t* BandData() { return band_rgb_->data[0]; }
  int BandStride() const { return band_rgb_->linesize[0]; }
  // The rows a band of ToRgbRows takes at most: small enough for the band, in the bitmap and
  // the picture, to stay in the processor's cache between the passes over it.
  static constexpr int kBandRows = 16;

  Bitmap24& Bitmap() { return bitmap_; }

  // Frees the bitmap's pixels, the RGB buffer and the scaler contexts.
  void Reset();

 private:
  // ToRgb of a 4:2:0 picture of even height into an aligned bitmap: the bulk of the rows
  // straight into the bitmap, the last ones through the RGB buffer, which takes what the
  // scaler writes past them.
  bool ToRgbInPlace(const AVFrame& picture);

  Bitmap24 bitmap_;
  // The scaler's vector code reads and writes whole blocks of pixels, past the last pixel of
  // a row and of the picture. The bitmap's rows are packed as in a BMP file and have no room
  // for that; this picture, allocated by the library, has its row alignment and tail padding.
  FramePtr rgb_;
  ScalerContextPtr to_rgb_;       // the whole picture, or all but its tail rows
  ScalerContextPtr to_rgb_tail_;  // the tail rows of ToRgbInPlace
  ScalerContextPtr from_rgb_;
  FramePtr band_rgb_;                // kBandRows rows of the RGB buffer for ToRgbRows
  ScalerContextPtr band_to_rgb_;     // bands of kBandRows rows
  ScalerContextPtr shorter_to_rgb_;  // a band of fewer rows
};

}  // namespace korvex::engine
