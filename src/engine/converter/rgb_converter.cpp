#include "engine/converter/rgb_converter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/converter/bgr_to_yuv420.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace korvex::engine {

namespace {

// The bicubic filter, as the hook has always converted with; at equal sizes it only shapes
// the chroma planes.
constexpr int kScalerFlags = SWS_BICUBIC;

// Makes `context` fit the conversion, reusing it when the parameters are unchanged.
bool FitContext(ScalerContextPtr& context, int width, int height, AVPixelFormat from,
                AVPixelFormat to, int flags = kScalerFlags) {
  SwsContext* fitted = sws_getCachedContext(context.release(), width, height, from, width, height,
                                            to, flags, nullptr, nullptr, nullptr);
  context.reset(fitted);
  return fitted != nullptr;
}

bool Is420(AVPixelFormat format) {
  return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

// The rows at the bottom of a picture that ToRgb converts through the RGB buffer when the rest
// goes straight into the bitmap. Two keep the 4:2:0 chroma rows whole on both sides of the cut.
constexpr int kTailRows = 2;

// The scaler works on 16-byte blocks; a destination that is not aligned to them makes it warn
// and take a slower path.
constexpr uintptr_t kScalerAlignment = 16;

// Whether ToRgb may write the bulk of `picture` into a bitmap laid out as `stride` and `data`.
// The scaler converts 4:2:0 pictures of even height row by row, each from its own luma row
// and the chroma row of its pair, so cutting the picture between two row pairs gives the
// same pixels as converting it whole. Whatever it writes past the end of a row lands in the
// next row, which it then writes over; the tail rows take what it writes past the last row of
// the bulk, which is why the picture must be wide enough for them to hold a block.
bool CanConvertIntoBitmap(const AVFrame& picture, const uint8_t* data, int stride) {
  constexpr int kMinWidth = 64;
  return Is420(static_cast<AVPixelFormat>(picture.format)) && picture.height % 2 == 0 &&
         picture.height > kTailRows && picture.width >= kMinWidth &&
         reinterpret_cast<uintptr_t>(data) % kScalerAlignment == 0 &&
         static_cast<uintptr_t>(stride) % kScalerAlignment == 0;
}

// Makes `frame` a 24-bit BGR picture of this size, reusing it while the size stays.
bool FitBgrFrame(FramePtr& frame, int width, int height) {
  if (frame && frame->width == width && frame->height == height) return true;
  frame.reset(av_frame_alloc());
  if (!frame) return false;
  frame->format = AV_PIX_FMT_BGR24;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) {
    frame.reset();
    return false;
  }
  return true;
}

}  // namespace

bool RgbConverter::ToRgb(const AVFrame& picture) {
  const auto format = static_cast<AVPixelFormat>(picture.format);
  if (picture.width <= 0 || picture.height <= 0) return false;
  bitmap_.SetSize(picture.width, picture.height);
  const int stride = bitmap_.Stride();
  if (format == AV_PIX_FMT_BGR24 && picture.width % 2 == 0 && picture.height % 2 == 0 &&
      picture.linesize[0] == stride) {
    std::memcpy(bitmap_.Data(), picture.data[0], bitmap_.SizeBytes());
    return true;
  }
  if (CanConvertIntoBitmap(picture, bitmap_.Data(), stride)) return ToRgbInPlace(picture);
  if (!FitContext(to_rgb_, picture.width, picture.height, format, AV_PIX_FMT_BGR24) ||
      !FitBgrFrame(rgb_, picture.width, picture.height))
    return false;
  sws_scale(to_rgb_.get(), picture.data, picture.linesize, 0, picture.height, rgb_->data,
            rgb_->linesize);
  av_image_copy_plane(bitmap_.Data(), stride, rgb_->data[0], rgb_->linesize[0], picture.width * 3,
                      picture.height);
  return true;
}

bool RgbConverter::ToRgbInPlace(const AVFrame& picture) {
  const auto format = static_cast<AVPixelFormat>(picture.format);
  const int width = picture.width;
  const int bulk = picture.height - kTailRows;
  if (!FitContext(to_rgb_, width, bulk, format, AV_PIX_FMT_BGR24) ||
      !FitContext(to_rgb_tail_, width, kTailRows, format, AV_PIX_FMT_BGR24) ||
      !FitBgrFrame(rgb_, width, kTailRows))
    return false;
  uint8_t* const bitmap_rows[4] = {bitmap_.Data(), nullptr, nullptr, nullptr};
  const int bitmap_strides[4] = {bitmap_.Stride(), 0, 0, 0};
  sws_scale(to_rgb_.get(), picture.data, picture.linesize, 0, bulk, bitmap_rows, bitmap_strides);
  const uint8_t* const tail[4] = {
      picture.data[0] + static_cast<ptrdiff_t>(bulk) * picture.linesize[0],
      picture.data[1] + static_cast<ptrdiff_t>(bulk / 2) * picture.linesize[1],
      picture.data[2] + static_cast<ptrdiff_t>(bulk / 2) * picture.linesize[2], nullptr};
  sws_scale(to_rgb_tail_.get(), tail, picture.linesize, 0, kTailRows, rgb_->data, rgb_->linesize);
  av_image_copy_plane(bitmap_.Row(bulk), bitmap_.Stride(), rgb_->data[0], rgb_->linesize[0],
                      width * 3, kTailRows);
  return true;
}

bool RgbConverter::FromRgb(AVFrame& picture) {
  const auto format = static_cast<AVPixelFormat>(picture.format);
  const int width = bitmap_.Width();
  const int height = bitmap_.Height();
  if (bitmap_.Empty() || picture.width != width || picture.height != height) return false;
  const int stride = bitmap_.Stride();
  if (format == AV_PIX_FMT_BGR24) {
    for (int y = 0; y < height; ++y)
      std::memcpy(picture.data[0] + static_cast<ptrdiff_t>(y) * picture.linesize[0], bitmap_.Row(y),
                  static_cast<size_t>(width) * 3);
    return true;
  }
  if (Is420(format) && width % 2 == 0 && height % 2 == 0) {
    const Yuv420Planes planes{picture.data[0],     picture.linesize[0], picture.data[1],
                              picture.linesize[1], picture.data[2],     picture.linesize[2]};
    BgrToYuv420(bitmap_.Data(), stride, width, height, planes, format == AV_PIX_FMT_YUVJ420P);
    return true;
  }
  // From packed RGB, the scaler takes the chroma of two pixels at a time; in a row of odd
  // width the last pixel would be paired with nothing and its colour come out half faded.
  // Reading the chroma of every pixel keeps the last column's colour.
  const int flags = width % 2 == 0 ? kScalerFlags : kScalerFlags | SWS_FULL_CHR_H_INP;
  if (!FitContext(from_rgb_, width, height, AV_PIX_FMT_BGR24, format, flags) ||
      !FitBgrFrame(rgb_, width, height))
    return false;
  av_image_copy_plane(rgb_->data[0], rgb_->linesize[0], bitmap_.Data(), stride, width * 3, height);
  sws_scale(from_rgb_.get(), rgb_->data, rgb_->linesize, 0, height, picture.data, picture.linesize);
  return true;
}

bool RgbConverter::ConvertsInBands(const AVFrame& picture) {
  return Is420(static_cast<AVPixelFormat>(picture.format)) && picture.width > 0 &&
         picture.height > 0 && picture.width % 2 == 0 && picture.height % 2 == 0;
}

namespace {

// Writes `rows` rows of BGR pixels into a 4:2:0 picture from row `top` on, both even.
void BgrRowsInto(const uint8_t* bgr, int stride, AVFrame& picture, int top, int rows) {
  const Yuv420Planes planes{
      picture.data[0] + static_cast<ptrdiff_t>(top) * picture.linesize[0],     picture.linesize[0],
      picture.data[1] + static_cast<ptrdiff_t>(top / 2) * picture.linesize[1], picture.linesize[1],
      picture.data[2] + static_cast<ptrdiff_t>(top / 2) * picture.linesize[2], picture.linesize[2]};
  BgrToYuv420(bgr, stride, picture.width, rows, planes, picture.format == AV_PIX_FMT_YUVJ420P);
}

}  // namespace

bool RgbConverter::ToRgbBand(const AVFrame& picture, int top, int rows) {
  const auto format = static_cast<AVPixelFormat>(picture.format);
  const int width = picture.width;
  if (!FitBgrFrame(band_rgb_, width, kBandRows)) return false;
  ScalerContextPtr& context = rows == kBandRows ? band_to_rgb_ : shorter_to_rgb_;
  if (!FitContext(context, width, rows, format, AV_PIX_FMT_BGR24)) return false;
  const uint8_t* const band[4] = {
      picture.data[0] + static_cast<ptrdiff_t>(top) * picture.linesize[0],
      picture.data[1] + static_cast<ptrdiff_t>(top / 2) * picture.linesize[1],
      picture.data[2] + static_cast<ptrdiff_t>(top / 2) * picture.linesize[2], nullptr};
  sws_scale(context.get(), band, picture.linesize, 0, rows, band_rgb_->data, band_rgb_->linesize);
  return true;
}

void RgbConverter::FromRgbBand(AVFrame& picture, int top, int rows) {
  BgrRowsInto(band_rgb_->data[0], band_rgb_->linesize[0], picture, top, rows);
}

bool RgbConverter::ToRgbRows(const AVFrame& picture, int first, int end) {
  bitmap_.SetSize(picture.width, picture.height);
  for (int top = first; top < end; top += kBandRows) {
    const int rows = std::min(kBandRows, end - top);
    if (!ToRgbBand(picture, top, rows)) return false;
    av_image_copy_plane(bitmap_.Row(top), bitmap_.Stride(), band_rgb_->data[0],
                        band_rgb_->linesize[0], picture.width * 3, rows);
  }
  return true;
}

bool RgbConverter::FromRgbRows(AVFrame& picture, int first, int end) {
  if (bitmap_.Empty() || picture.width != bitmap_.Width() || picture.height != bitmap_.Height())
    return false;
  if (first < end) BgrRowsInto(bitmap_.Row(first), bitmap_.Stride(), picture, first, end - first);
  return true;
}

void RgbConverter::Reset() {
  bitmap_ = Bitmap24();
  rgb_.reset();
  to_rgb_.reset();
  to_rgb_tail_.reset();
  from_rgb_.reset();
  band_rgb_.reset();
  band_to_rgb_.reset();
  shorter_to_rgb_.reset();
}

}  // namespace korvex::engine
