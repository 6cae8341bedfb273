/*
 * Checks DrawTextWatermark, which draws a TWmRec's text in its font and colour into a box at
 * TextLeft, TextTop and, when OpaqueBack is set, first fills the box with BackColor. Most tests
 * count changed pixels inside and outside the box, or check the letters' colour channel, the
 * effect of each font style and clipping at the frame edge. MeasureWatermarkText must give a box
 * that holds the drawn text, and a worker thread must draw what the main thread draws.
 * TextWatermarkLayer, composed over a frame, must match the drawn result.
 */
#include "workflow/effects/text_watermark.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "bitmap_test_util.h"
#include "engine/bitmap/bitmap24.h"
#include "workflow/watermark_entry.h"

namespace korvex::workflow {
namespace {

using engine::Bitmap24;
using engine::Rgb;
using engine::testing::NoisePicture;

// The box spans columns 20 to 139 and rows 10 to 49, wholly inside the 200 x 80 frames that most
// tests use.
constexpr int kLeft = 20;
constexpr int kTop = 10;
constexpr int kWidth = 120;
constexpr int kHeight = 40;

// A text longer than the box is wide, so that the box must cut it.
TWmRec TextMark(uint32_t colour, bool opaque) {
  TWmRec mark;
  mark.WmText = "Korvex watermark";
  mark.WmFont.Name = "DejaVu Sans";
  mark.WmFont.Size = 20;
  mark.WmFont.Color = colour;
  mark.TextLeft = kLeft;
  mark.TextTop = kTop;
  mark.TextWidth = kWidth;
  mark.TextHeight = kHeight;
  // Full opacity; the clipping test lowers it to 200.
  mark.TextAlpha = 255;
  mark.OpaqueBack = opaque;
  return mark;
}

bool InBox(int x, int y) {
  return x >= kLeft && x < kLeft + kWidth && y >= kTop && y < kTop + kHeight;
}

// A single grey level makes drawn pixels easy to spot, and 0 gives a black frame for the colour
// tests.
Bitmap24 Plain(int width, int height, uint8_t value) {
  Bitmap24 frame(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) frame.SetPixel(x, y, value, value, value);
  }
  return frame;
}

struct Changes {
  int inside = 0;
  int outside = 0;
};

// Walks the size of before, so both frames must be the same size; each differing pixel is counted
// once, as inside or outside the box.
Changes CountChanges(const Bitmap24& before, const Bitmap24& after) {
  Changes changes;
  for (int y = 0; y < before.Height(); ++y) {
    for (int x = 0; x < before.Width(); ++x) {
      if (before.Pixel(x, y) == after.Pixel(x, y)) continue;
      ++(InBox(x, y) ? changes.inside : changes.outside);
    }
  }
  return changes;
}

TEST(TextWatermarkTest, OpaqueBoxCoversTheWholeBoxAndNothingElse) {
  const Bitmap24 before = Plain(200, 80, 128);
  Bitmap24 frame = before;
  TWmRec mark = TextMark(0x00FFFFFF, true);
  mark.BackColor = 0x00FF0000;  // blue
  DrawTextWatermark(frame, mark);

  const Changes changes = CountChanges(before, frame);
  // An opaque box changes all 4800 pixels of the 120 x 40 box, letters and background alike.
  EXPECT_EQ(changes.inside, kWidth * kHeight);
  EXPECT_EQ(changes.outside, 0);
  // The bottom-right corner is background: (128 + 255 * BackColor) >> 8 per channel.
  EXPECT_EQ(frame.Pixel(kLeft + kWidth - 1, kTop + kHeight - 1), (Rgb{0, 0, 254}));
  // White letters stand out from the blue: somewhere near the text's start red is high.
  int lettered = 0;
  for (int y = kTop; y < kTop + kHeight; ++y) {
    // The blue background has red 0, so only pixels with more than half white letter coverage can
    // pass 128.
    for (int x = kLeft; x < kLeft + kWidth; ++x) lettered += frame.Pixel(x, y).r > 128;
  }
  EXPECT_GT(lettered, 50);
}

TEST(TextWatermarkTest, TransparentBoxChangesOnlyTheLetters) {
  const Bitmap24 before = NoisePicture(200, 80, 3);
  Bitmap24 frame = before;
  DrawTextWatermark(frame, TextMark(0x00FFFFFF, false));

  const Changes changes = CountChanges(before, frame);
  EXPECT_GT(changes.inside, 50);
  // Without the fill, only letters are drawn, so fewer than half of the box's pixels change.
  EXPECT_LT(changes.inside, kWidth * kHeight / 2);
  EXPECT_EQ(changes.outside, 0);
}

// A box of the measured size holds every letter: drawn into a far larger box, no letter pixel
// lies beyond the measured width and height.
TEST(TextWatermarkTest, MeasuredBoxHoldsTheWholeText) {
  for (int size : {10, 26, 40}) {
    TWmRec mark = TextMark(0x00FFFFFF, false);
    mark.WmFont.Size = size;
    // TextBoxSize holds the width and height that the text needs in the given font.
    const TextBoxSize box = MeasureWatermarkText(mark.WmFont, mark.WmText);
    ASSERT_GT(box.Width, box.Height) << size;
    mark.TextLeft = 0;
    mark.TextTop = 0;
    // A box twice the measured size, on a black frame of exactly that size, so nothing near the
    // measured edge is cut by the box.
    mark.TextWidth = 2 * box.Width;
    mark.TextHeight = 2 * box.Height;
    const Bitmap24 before = Plain(mark.TextWidth, mark.TextHeight, 0);
    Bitmap24 frame = before;
    DrawTextWatermark(frame, mark);
    int right = 0, bottom = 0;
    for (int y = 0; y < frame.Height(); ++y) {
      for (int x = 0; x < frame.Width(); ++x) {
        if (before.Pixel(x, y) == frame.Pixel(x, y)) continue;
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
    }
    // right and bottom are one past the last changed column and row; more than half the measured
    // width shows that the text was drawn at all.
    EXPECT_GT(right, box.Width / 2) << size;
    EXPECT_LE(right, box.Width) << size;
    EXPECT_LE(bottom, box.Height) << size;
  }
}

TEST(TextWatermarkTest, TextColourLandsInItsChannel) {
  struct Case {
    uint32_t colour;  // 0x00BBGGRR
    int channel;      // 0 red, 1 green, 2 blue
  };
  for (const Case& c : {Case{0x000000FF, 0}, Case{0x0000FF00, 1}, Case{0x00FF0000, 2}}) {
    const Bitmap24 before = Plain(200, 80, 0);
    Bitmap24 frame = before;
    DrawTextWatermark(frame, TextMark(c.colour, false));
    int strongest = 0;
    int changed = 0;
    for (int y = kTop; y < kTop + kHeight; ++y) {
      for (int x = kLeft; x < kLeft + kWidth; ++x) {
        const Rgb p = frame.Pixel(x, y);
        const int values[3] = {p.r, p.g, p.b};
        // Untouched pixels stay black and are skipped; every other pixel must have the chosen
        // channel strictly above the other two.
        if (values[0] + values[1] + values[2] == 0) continue;
        ++changed;
        strongest = std::max(strongest, values[c.channel]);
        for (int other = 0; other < 3; ++other) {
          if (other == c.channel) continue;
          ASSERT_LT(values[other], values[c.channel]) << c.colour << " at " << x << ", " << y;
        }
      }
    }
    EXPECT_GT(changed, 50) << c.colour;
    // At least one pixel must be covered almost fully, which brings its channel to 250 or more.
    EXPECT_GE(strongest, 250) << c.colour;
  }
}

TEST(TextWatermarkTest, EachStyleChangesTheLetters) {
  Bitmap24 plain = Plain(200, 80, 0);
  DrawTextWatermark(plain, TextMark(0x00FFFFFF, false));
  for (uint32_t style : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) {
    Bitmap24 styled = Plain(200, 80, 0);
    TWmRec mark = TextMark(0x00FFFFFF, false);
    mark.WmFont.Style = style;
    DrawTextWatermark(styled, mark);
    EXPECT_NE(styled, plain) << "style " << style;
  }
}

// A box hanging over the top-left corner draws the same letters as on a larger frame that
// shows the whole box: the text starts at the box's corner, not at the frame's.
TEST(TextWatermarkTest, BoxAcrossTheFrameEdgeIsCutNotMoved) {
  constexpr int kMargin = 30;
  const Bitmap24 small = NoisePicture(150, 60, 4);
  Bitmap24 large = NoisePicture(150 + kMargin, 60 + kMargin, 5);
  for (int y = 0; y < small.Height(); ++y) {
    // Rows are copied at 3 bytes per pixel, which places the small frame at (30, 30) inside the
    // noise of the large one.
    std::copy(small.Row(y), small.Row(y) + 3 * small.Width(), large.Row(y + kMargin) + 3 * kMargin);
  }
  TWmRec mark = TextMark(0x0000FFFF, true);
  mark.TextAlpha = 200;
  mark.TextLeft = -20;
  mark.TextTop = -12;
  Bitmap24 cut = small;
  DrawTextWatermark(cut, mark);
  // Shifted by the margin, the box sits at (10, 18) in the large frame, wholly inside it and over
  // the same pixels that the small frame covers.
  mark.TextLeft += kMargin;
  mark.TextTop += kMargin;
  DrawTextWatermark(large, mark);

  // Only the small frame's area is compared: the cut box must have drawn exactly what the whole
  // box drew there.
  for (int y = 0; y < small.Height(); ++y) {
    for (int x = 0; x < small.Width(); ++x) {
      ASSERT_EQ(cut.Pixel(x, y), large.Pixel(x + kMargin, y + kMargin)) << x << ", " << y;
    }
  }
  EXPECT_NE(cut, small);
}

TEST(TextWatermarkTest, EmptyOrOffFrameBoxDrawsNothing) {
  const Bitmap24 before = NoisePicture(60, 30, 6);
  // A zero width, a box that ends just left of column 0, and a box that starts at the frame's
  // width of 60; even with the opaque fill, nothing is drawn.
  for (const auto& [left, width] : {std::pair{0, 0}, std::pair{-50, 50}, std::pair{60, 10}}) {
    Bitmap24 frame = before;
    TWmRec mark = TextMark(0x00FFFFFF, true);
    mark.TextLeft = left;
    mark.TextWidth = width;
    DrawTextWatermark(frame, mark);
    EXPECT_EQ(frame, before) << left << " " << width;
  }
}

TEST(TextWatermarkTest, WorkerThreadDrawsLikeTheMainThread) {
  Bitmap24 on_main = NoisePicture(200, 80, 7);
  Bitmap24 on_worker = on_main;
  const TWmRec mark = TextMark(0x0000FF00, false);
  DrawTextWatermark(on_main, mark);
  std::thread worker([&] { DrawTextWatermark(on_worker, mark); });
  worker.join();
  EXPECT_EQ(on_worker, on_main);
  // Compared against NoisePicture built again with the same arguments as the starting frame, so
  // the worker's draw must have changed something.
  EXPECT_NE(on_worker, NoisePicture(200, 80, 7));
}

// The editor shows the layer that TextWatermarkLayer paints over the frame: composed at full
// opacity it must give what DrawTextWatermark burns in, with or without the filled box.
TEST(TextWatermarkLayerTest, LayerOverTheFrameIsWhatTheConversionDraws) {
  for (bool opaque : {true, false}) {
    SCOPED_TRACE(opaque);
    const TWmRec mark = TextMark(0x0000FF, opaque);
    const Bitmap24 frame = Plain(200, 80, 90);
    Bitmap24 drawn = frame;
    DrawTextWatermark(drawn, mark);

    // The layer is the size of the box, not of the frame, so its pixel (x, y) lies over frame
    // pixel (kLeft + x, kTop + y).
    const QImage layer = TextWatermarkLayer(mark);
    ASSERT_EQ(layer.width(), kWidth);
    ASSERT_EQ(layer.height(), kHeight);
    int letters = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const QRgb pixel = layer.pixel(x, y);  // premultiplied over the plain grey 90
        const int alpha = qAlpha(pixel);
        // Composes premultiplied red over grey: alpha 0 gives 90, the grey itself, and alpha 255
        // gives the layer's red unchanged; the check allows 3 either way.
        const int red = qRed(pixel) + (255 - alpha) * 90 / 255;
        const Rgb out = drawn.Pixel(kLeft + x, kTop + y);
        EXPECT_NEAR(out.r, red, 3) << x << "," << y;
        if (alpha > 0) ++letters;
      }
    }
    EXPECT_GT(letters, 50);
    if (opaque) {
      // With the fill, every layer pixel has some opacity, so all 4800 pixels count.
      EXPECT_EQ(letters, kWidth * kHeight);
    }
  }
}

}  // namespace
}  // namespace korvex::workflow
