/*
 * Checks DrawPictureWatermark against BlendBitmap. A BMP or PNG named by ImageFile is blended at
 * its own size, with its top-left corner at ImageLeft, ImageTop and with opacity ImageAlpha, and
 * each PNG pixel's alpha scales that opacity further. The WatermarkPictures cache passed to every
 * draw keeps a picture once it has been read, so later draws need no file. Files that cannot be
 * read draw nothing, while ReadWatermarkPicture itself throws a BitmapError naming the file and a
 * reason.
 */
#include "workflow/effects/picture_watermark.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdio>
#include <string>
#include <vector>

#include "bitmap_test_util.h"
#include "bmp_builder.h"
#include "engine/bitmap/bitmap24.h"
#include "engine/bitmap/bitmap_error.h"
#include "engine/bitmap/bmp_file.h"
#include "support/temp_environment.h"
#include "workflow/effects/bitmap_blend.h"
#include "workflow/watermark_entry.h"

namespace korvex::workflow {
namespace {

using engine::Bitmap24;
using engine::testing::BmpLayout;
using engine::testing::BuildBmp;
using engine::testing::kBlue;
using engine::testing::kGreen;
using engine::testing::kRed;
using engine::testing::kWhite;
using engine::testing::NoisePicture;
using engine::testing::Picture;
using engine::testing::WriteBytes;

class PictureWatermarkTest : public korvex::testing::TempEnvironment {
 protected:
  // With left 13 and top -1, a five-pixel-wide picture on the 16 x 8 frame loses its first row and
  // its two right-hand columns, so every blend here also tests the cut.
  TWmRec PictureMark(const std::string& file) const {
    TWmRec mark;
    mark.WmKind = kPictureWatermark;
    mark.ImageFile = file;
    mark.ImageLeft = 13;
    mark.ImageTop = -1;
    // Not used for drawing: the picture keeps its own size.
    mark.ImageWidth = 40;
    mark.ImageHeight = 40;
    mark.ImageAlpha = 160;
    return mark;
  }

  // Each test copies frame_ and keeps it as the untouched reference; pictures_ is the one cache
  // that all draws in a test share.
  const Bitmap24 frame_ = NoisePicture(16, 8, 21);
  WatermarkPictures pictures_;
};

TEST_F(PictureWatermarkTest, TrueColourBmpIsBlendedAtItsOwnSize) {
  const Bitmap24 picture = NoisePicture(5, 3, 22);
  const std::string file = Root() + "/logo.bmp";
  engine::WriteBmpFile(picture, file);

  Bitmap24 frame = frame_;
  DrawPictureWatermark(frame, PictureMark(file), pictures_);
  Bitmap24 expected = frame_;
  // The reference blends the same picture directly, at the same position and opacity.
  BlendBitmap(expected, picture, 13, -1, 160);
  EXPECT_EQ(frame, expected);
  EXPECT_NE(frame, frame_);
}

TEST_F(PictureWatermarkTest, PaletteAndThirtyTwoBitBmpsAreBlendedAsTheirColours) {
  BmpLayout palette_layout;
  palette_layout.bits = 8;
  // Palette indices 0 to 3 pick red, green, blue and white, so the two rows below spell out the
  // same six colours as the colours picture.
  palette_layout.palette = {kRed, kGreen, kBlue, kWhite};
  palette_layout.colours_used = 4;
  BmpLayout wide_layout;
  wide_layout.bits = 32;
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  // Both files hold red, green, blue over white, red, green. The 32-bit file's alpha bytes range
  // from 0x00 to 0xFF, and none of them changes the blend.
  const Case cases[] = {
      {"palette.bmp", BuildBmp(palette_layout, {{0, 1, 2}, {3, 0, 1}})},
      // 0xAARRGGBB; the alpha byte is dropped.
      {"argb.bmp", BuildBmp(wide_layout, {{0x80FF0000, 0xFF00FF00, 0x000000FF},
                                          {0x00FFFFFF, 0x12FF0000, 0x0000FF00}})},
  };
  const Bitmap24 colours = Picture(3, {kRed, kGreen, kBlue, kWhite, kRed, kGreen});
  for (const Case& c : cases) {
    const std::string file = Root() + "/" + c.name;
    WriteBytes(file, c.bytes);
    Bitmap24 frame = frame_;
    DrawPictureWatermark(frame, PictureMark(file), pictures_);
    Bitmap24 expected = frame_;
    // Both file kinds must blend exactly like a true-colour picture of the same colours.
    BlendBitmap(expected, colours, 13, -1, 160);
    EXPECT_EQ(frame, expected) << c.name;
  }
}

TEST_F(PictureWatermarkTest, EachPictureIsReadOnceForTheConversion) {
  const Bitmap24 picture = NoisePicture(5, 3, 23);
  const std::string file = Root() + "/once.bmp";
  engine::WriteBmpFile(picture, file);
  Bitmap24 first = frame_;
  DrawPictureWatermark(first, PictureMark(file), pictures_);
  // The file is gone before the second draw, so a result equal to the first draw can only come
  // from the cached picture.
  ASSERT_EQ(std::remove(file.c_str()), 0);

  Bitmap24 later = frame_;
  DrawPictureWatermark(later, PictureMark(file), pictures_);
  EXPECT_EQ(later, first);
  EXPECT_NE(later, frame_);
}

TEST_F(PictureWatermarkTest, UnreadablePictureDrawsNothing) {
  const std::string broken = Root() + "/broken.bmp";
  WriteBytes(broken, {'B', 'M', 1, 2, 3});
  // A missing file, a five-byte file that starts like a BMP, and a folder: none of them throws out
  // of the draw, and each leaves the frame as it was.
  for (const std::string& file : {Root() + "/missing.bmp", broken, Root()}) {
    Bitmap24 frame = frame_;
    EXPECT_NO_THROW(DrawPictureWatermark(frame, PictureMark(file), pictures_)) << file;
    EXPECT_EQ(frame, frame_) << file;
  }
}

// A PNG of three pixels in a row: opaque red, half-transparent green, fully transparent blue.
QImage ThreeAlphaPixels() {
  // Format_ARGB32 holds straight, not premultiplied, alpha, so each pixel keeps its full colour
  // next to its alpha.
  QImage image(3, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(255, 0, 0, 255));
  image.setPixel(1, 0, qRgba(0, 255, 0, 128));
  image.setPixel(2, 0, qRgba(0, 0, 255, 0));
  return image;
}

TEST_F(PictureWatermarkTest, PngIsBlendedWithTheOpacityOfEachPixel) {
  const std::string file = Root() + "/logo.png";
  ASSERT_TRUE(ThreeAlphaPixels().save(QString::fromStdString(file), "PNG"));
  TWmRec mark = PictureMark(file);
  // At (2, 3), the three pixels land on columns 2 to 4 of row 3.
  mark.ImageLeft = 2;
  mark.ImageTop = 3;
  Bitmap24 frame = frame_;
  DrawPictureWatermark(frame, mark, pictures_);

  // The opaque pixel blends exactly as a BMP's would; the transparent one leaves the frame.
  Bitmap24 opaque = frame_;
  BlendBitmap(opaque, Picture(1, {kRed}), 2, 3, 160);
  EXPECT_EQ(frame.Pixel(2, 3), opaque.Pixel(2, 3));
  EXPECT_EQ(frame.Pixel(4, 3), frame_.Pixel(4, 3));
  // Half of 160 for the half-transparent pixel: (frame * 176 + 255 * 80) >> 8 in green.
  const engine::Rgb under = frame_.Pixel(3, 3);
  // The green pixel's red and blue are zero, so those channels keep only the frame's share, 176 of
  // 256.
  const engine::Rgb expected{static_cast<uint8_t>((under.r * 176) >> 8),
                             static_cast<uint8_t>((under.g * 176 + 255 * 80) >> 8),
                             static_cast<uint8_t>((under.b * 176) >> 8)};
  EXPECT_EQ(frame.Pixel(3, 3), expected);
  // Nothing else changed.
  for (int x : {0, 1, 5}) EXPECT_EQ(frame.Pixel(x, 3), frame_.Pixel(x, 3)) << x;
  EXPECT_EQ(frame.Pixel(2, 2), frame_.Pixel(2, 2));
}

TEST_F(PictureWatermarkTest, PngWithoutAlphaBlendsLikeTheSameBmp) {
  const Bitmap24 colours = NoisePicture(5, 3, 24);
  QImage image(5, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const engine::Rgb c = colours.Pixel(x, y);
      image.setPixel(x, y, qRgb(c.r, c.g, c.b));
    }
  }
  const std::string file = Root() + "/opaque.png";
  ASSERT_TRUE(image.save(QString::fromStdString(file), "PNG"));
  // An image without an alpha channel reads with an empty Alpha, so it blends with ImageAlpha
  // alone, as a BMP does.
  const WatermarkPicture read = ReadWatermarkPicture(file);
  EXPECT_TRUE(read.Alpha.empty());
  EXPECT_EQ(read.Colours, colours);
  Bitmap24 frame = frame_;
  DrawPictureWatermark(frame, PictureMark(file), pictures_);
  Bitmap24 expected = frame_;
  BlendBitmap(expected, colours, 13, -1, 160);
  EXPECT_EQ(frame, expected);
}

TEST_F(PictureWatermarkTest, UnreadablePicturesGiveTheirFileAndReason) {
  const std::string truncated = Root() + "/cut.png";
  // A file that starts like a PNG but stops short, a plain text file, a missing file and a folder
  // must each throw.
  WriteBytes(truncated, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13});
  const std::string text = Root() + "/notes.png";
  WriteBytes(text, {'h', 'e', 'l', 'l', 'o'});
  for (const std::string& file : {truncated, text, Root() + "/missing.png", Root()}) {
    try {
      ReadWatermarkPicture(file);
      ADD_FAILURE() << "read " << file;
    } catch (const engine::BitmapError& error) {
      const std::string message = error.what();
      // rfind from position 0 returns 0 only when the message begins with the prefix; the next
      // check demands a reason after it.
      EXPECT_EQ(message.rfind("Cannot read the picture " + file + ": ", 0), 0u) << message;
      EXPECT_GT(message.size(), ("Cannot read the picture " + file + ": ").size()) << message;
    }
  }
}

}  // namespace
}  // namespace korvex::workflow
