// The picture conversions under the hook: round trips through the bitmap, our BGR to 4:2:0
// converter against the scaler's, and its vector path against its pixel-by-pixel path.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "engine/converter/bgr_to_yuv420.h"
#include "engine/converter/rgb_converter.h"
#include "engine/library_objects.h"

namespace korvex::engine {
namespace {

FramePtr Picture(AVPixelFormat format, int width, int height) {
  FramePtr frame(av_frame_alloc());
  frame->format = format;
  frame->width = width;
  frame->height = height;
  EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
  return frame;
}

Bitmap24 Noise(int width, int height, uint32_t seed) {
  std::mt19937 random(seed);
  Bitmap24 bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) bitmap.Row(y)[x] = static_cast<uint8_t>(random());
  return bitmap;
}

// A smooth picture: colour ramps, as camera pictures mostly are at the scale of 2 x 2 blocks.
Bitmap24 Ramps(int width, int height) {
  Bitmap24 bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.SetPixel(x, y, static_cast<uint8_t>(x * 255 / width),
                      static_cast<uint8_t>(y * 255 / height),
                      static_cast<uint8_t>((x + y) * 255 / (width + height)));
  return bitmap;
}

Yuv420Planes PlanesOf(AVFrame& frame) {
  return {frame.data[0],     frame.linesize[0], frame.data[1],
          frame.linesize[1], frame.data[2],     frame.linesize[2]};
}

int LargestDifference(const AVFrame& a, const AVFrame& b, int plane, int width, int height) {
  int largest = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      largest = std::max(largest, std::abs(a.data[plane][y * a.linesize[plane] + x] -
                                           b.data[plane][y * b.linesize[plane] + x]));
  return largest;
}

// Each vector path (those the processor has) against the pixel path: widths that leave 0, 2
// and 14 pixels after the 16-pixel steps, and one with 32-pixel steps, a 16-pixel step and 6
// pixels; both ranges.
TEST(BgrToYuv420, VectorPathsGiveThePixelPathsBytes) {
  for (BgrVectors vectors : {BgrVectors::kSsse3, BgrVectors::kAvx2}) {
    for (int width : {64, 50, 30, 118}) {
      for (bool full_range : {false, true}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(vectors)) + " " + std::to_string(width) +
                     (full_range ? " full" : " limited"));
        const Bitmap24 bitmap = Noise(width, 24, static_cast<uint32_t>(width));
        FramePtr vector = Picture(AV_PIX_FMT_YUV420P, width, 24);
        FramePtr scalar = Picture(AV_PIX_FMT_YUV420P, width, 24);
        BgrToYuv420Using(vectors, bitmap.Data(), bitmap.Stride(), width, 24, PlanesOf(*vector),
                         full_range);
        BgrToYuv420Using(BgrVectors::kNone, bitmap.Data(), bitmap.Stride(), width, 24,
                         PlanesOf(*scalar), full_range);
        EXPECT_EQ(LargestDifference(*vector, *scalar, 0, width, 24), 0);
        EXPECT_EQ(LargestDifference(*vector, *scalar, 1, width / 2, 12), 0);
        EXPECT_EQ(LargestDifference(*vector, *scalar, 2, width / 2, 12), 0);
      }
    }
  }
}

// The scaler's conversion of the same smooth picture, in both ranges, is within a step or two.
TEST(BgrToYuv420, AgreesWithTheScaler) {
  constexpr int kWidth = 96, kHeight = 64;
  const Bitmap24 bitmap = Ramps(kWidth, kHeight);
  for (AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P}) {
    FramePtr ours = Picture(format, kWidth, kHeight);
    BgrToYuv420(bitmap.Data(), bitmap.Stride(), kWidth, kHeight, PlanesOf(*ours),
                format == AV_PIX_FMT_YUVJ420P);
    FramePtr theirs = Picture(format, kWidth, kHeight);
    ScalerContextPtr scaler(sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR24, kWidth, kHeight,
                                           format, SWS_BICUBIC, nullptr, nullptr, nullptr));
    ASSERT_TRUE(scaler);
    const uint8_t* const rows[4] = {bitmap.Data(), nullptr, nullptr, nullptr};
    const int strides[4] = {bitmap.Stride(), 0, 0, 0};
    sws_scale(scaler.get(), rows, strides, 0, kHeight, theirs->data, theirs->linesize);
    EXPECT_LE(LargestDifference(*ours, *theirs, 0, kWidth, kHeight), 1) << format;
    EXPECT_LE(LargestDifference(*ours, *theirs, 1, kWidth / 2, kHeight / 2), 2) << format;
    EXPECT_LE(LargestDifference(*ours, *theirs, 2, kWidth / 2, kHeight / 2), 2) << format;
  }
}

// 24-bit BGR pictures, with rows as long as the bitmap's or not (odd sizes), and 4:2:0
// pictures all come back as painted.
TEST(RgbConverter, RoundTripsKeepThePaint) {
  struct Case {
    AVPixelFormat format;
    int width, height;
  };
  for (const Case& c : {Case{AV_PIX_FMT_BGR24, 64, 32}, Case{AV_PIX_FMT_BGR24, 33, 17},
                        Case{AV_PIX_FMT_YUV420P, 64, 48}, Case{AV_PIX_FMT_RGB24, 30, 20}}) {
    SCOPED_TRACE(av_get_pix_fmt_name(c.format) + std::string(" ") + std::to_string(c.width));
    FramePtr frame = Picture(c.format, c.width, c.height);
    RgbConverter converter;
    ASSERT_TRUE(converter.ToRgb(*frame));
    Bitmap24& bitmap = converter.Bitmap();
    ASSERT_EQ(bitmap.Width(), c.width);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) bitmap.SetPixel(x, y, 0, 0, 255);
    bitmap.SetPixel(0, 0, 255, 255, 255);
    FramePtr back = Picture(c.format, c.width, c.height);
    ASSERT_TRUE(converter.FromRgb(*back));
    RgbConverter reader;
    ASSERT_TRUE(reader.ToRgb(*back));
    const Rgb corner = reader.Bitmap().Pixel(0, 0);
    const Rgb inside = reader.Bitmap().Pixel(c.width - 2, c.height - 2);
    EXPECT_GT(inside.b, 200);
    EXPECT_LT(inside.r, 60);
    if (c.format != AV_PIX_FMT_YUV420P) {
      EXPECT_EQ(corner, (Rgb{255, 255, 255}));
    }
  }
}

// A 4:2:0 picture of random planes, so that a chroma row taken from the wrong place shows.
FramePtr NoisePicture(AVPixelFormat format, int width, int height, uint32_t seed) {
  FramePtr frame = Picture(format, width, height);
  std::mt19937 random(seed);
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? height : (height + 1) / 2;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < frame->linesize[plane]; ++x)
        frame->data[plane][y * frame->linesize[plane] + x] = static_cast<uint8_t>(random());
  }
  return frame;
}

// However ToRgb cuts a 4:2:0 picture on its way into the bitmap, the bitmap holds what one
// pass of the scaler over the whole picture gives: in sizes it writes straight into the
// bitmap, in sizes it does not (odd height, narrow, rows not aligned), and when the size
// changes from one picture to the next.
TEST(RgbConverter, ToRgbGivesTheScalersWholePicture) {
  const std::pair<int, int> sizes[] = {{1280, 720}, {640, 360}, {96, 64}, {80, 6},
                                       {640, 361},  {852, 480}, {32, 32}, {64, 4}};
  RgbConverter converter;  // one converter for all: the contexts must follow each change
  for (AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P}) {
    for (const auto& [width, height] : sizes) {
      SCOPED_TRACE(av_get_pix_fmt_name(format) + std::string(" ") + std::to_string(width) + "x" +
                   std::to_string(height));
      FramePtr picture = NoisePicture(format, width, height, static_cast<uint32_t>(width + height));
      FramePtr whole = Picture(AV_PIX_FMT_BGR24, width, height);
      ScalerContextPtr scaler(sws_getContext(width, height, format, width, height, AV_PIX_FMT_BGR24,
                                             SWS_BICUBIC, nullptr, nullptr, nullptr));
      ASSERT_TRUE(scaler);
      sws_scale(scaler.get(), picture->data, picture->linesize, 0, height, whole->data,
                whole->linesize);
      ASSERT_TRUE(converter.ToRgb(*picture));
      const Bitmap24& bitmap = converter.Bitmap();
      ASSERT_EQ(bitmap.Width(), width);
      ASSERT_EQ(bitmap.Height(), height);
      int differing_rows = 0;
      for (int y = 0; y < height; ++y)
        differing_rows += std::memcmp(bitmap.Row(y), whole->data[0] + y * whole->linesize[0],
                                      static_cast<size_t>(width) * 3) != 0;
      EXPECT_EQ(differing_rows, 0);
    }
  }
}

// Pictures from 1x1 up, odd sides included, both ways through the scaler in the formats that
// decoders and encoders hand over. Its vector code works on whole blocks of pixels; none of it
// may land outside the bitmap or the pictures (AddressSanitizer sees every byte past them),
// and the paint comes back whole.
TEST(RgbConverter, SmallAndOddSizesRoundTripInsideTheirBuffers) {
  constexpr Rgb kPaint{40, 160, 220};
  const std::pair<int, int> sizes[] = {{1, 1},     {2, 2},     {3, 3},    {7, 5},    {24, 24},
                                       {33, 33},   {2, 240},   {4, 240},  {120, 90}, {200, 150},
                                       {360, 240}, {853, 480}, {321, 241}};
  for (AVPixelFormat format :
       {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV444P,
        AV_PIX_FMT_NV12, AV_PIX_FMT_RGB24, AV_PIX_FMT_BGR24}) {
    for (const auto& [width, height] : sizes) {
      SCOPED_TRACE(av_get_pix_fmt_name(format) + std::string(" ") + std::to_string(width) + "x" +
                   std::to_string(height));
      FramePtr frame = Picture(format, width, height);
      RgbConverter converter;
      ASSERT_TRUE(converter.ToRgb(*frame));
      Bitmap24& bitmap = converter.Bitmap();
      ASSERT_EQ(bitmap.Width(), width);
      ASSERT_EQ(bitmap.Height(), height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, kPaint.r, kPaint.g, kPaint.b);
      FramePtr back = Picture(format, width, height);
      ASSERT_TRUE(converter.FromRgb(*back));
      RgbConverter reader;
      ASSERT_TRUE(reader.ToRgb(*back));
      for (const auto& [x, y] : {std::pair{0, 0}, std::pair{width - 1, height - 1}}) {
        const Rgb seen = reader.Bitmap().Pixel(x, y);
        EXPECT_NEAR(seen.r, kPaint.r, 12) << x << "," << y;
        EXPECT_NEAR(seen.g, kPaint.g, 12) << x << "," << y;
        EXPECT_NEAR(seen.b, kPaint.b, 12) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace korvex::engine
