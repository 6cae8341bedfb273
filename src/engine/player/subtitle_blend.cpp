/*
 * Turns subtitle palettes from ARGB into alpha plus studio-range Y, U and V, and blends
 * palette-indexed rectangles into a 4:2:0 picture. The rectangle is first clipped to the picture.
 * Each covered luma pixel is then mixed with its palette entry by alpha. Each chroma sample mixes
 * its old value with the alpha-weighted U and V sums of the covered pixels in its 2x2 block. Every
 * division rounds through RoundedQuotient, and since each mix is a weighted mean of byte values,
 * the results stay within 0..255.
 */
#include "engine/player/subtitle_blend.h"

#include <algorithm>
#include <cmath>

namespace korvex::engine {

namespace {

// Shift 24 gives alpha, 16 gives red or Y, 8 gives green or U, and 0 gives blue or V.
uint32_t Channel(uint32_t value, int shift) { return (value >> shift) & 0xff; }

// Nearest integer with halves to the even neighbour, for non-negative operands.
int RoundedQuotient(int64_t numerator, int64_t denominator) {
  // For example, 5/2 gives quotient 2 with twice_remainder equal to 2; since 2 is even it stays 2.
  // 7/2 gives 3, which is odd, so it becomes 4. 383/255 gives 1 with twice_remainder 256, which is
  // past 255, so it becomes 2.
  int64_t quotient = numerator / denominator;
  const int64_t twice_remainder = 2 * (numerator % denominator);
  if (twice_remainder > denominator || (twice_remainder == denominator && quotient % 2 != 0)) {
    ++quotient;
  }
  return static_cast<int>(quotient);
}

uint32_t ToByte(double value) {
  // nearbyint rounds in the current rounding mode (to nearest by default), and the clamp keeps the
  // result in 0..255.
  return static_cast<uint32_t>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

// The part of a rectangle that lies inside the picture, in luma pixels.
struct ClippedArea {
  int left, top, right, bottom;  // right and bottom exclusive
};

}  // namespace

uint32_t YuvaFromArgb(uint32_t argb) {
  const double r = Channel(argb, 16), g = Channel(argb, 8), b = Channel(argb, 0);
  // White (r = g = b = 255) gives Y 16 + 219 = 235. Its U and V sums come to 0, so both are 128.
  const uint32_t y = ToByte(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255);
  const uint32_t u = ToByte(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255);
  const uint32_t v = ToByte(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255);
  return (argb & 0xff000000u) | y << 16 | u << 8 | v;
}

void ConvertPaletteToYuv(AVSubtitleRect& rect) {
  // data[1] holds the palette as 32-bit entries; a rectangle without one is left as it is.
  auto* palette = reinterpret_cast<uint32_t*>(rect.data[1]);
  if (!palette) return;
  for (int i = 0; i < rect.nb_colors; ++i) palette[i] = YuvaFromArgb(palette[i]);
}

void BlendRect(const AVSubtitleRect& rect, Overlay& overlay) {
  if (!rect.data[0] || !rect.data[1] || rect.w <= 0 || rect.h <= 0) return;
  const int width = overlay.Width(), height = overlay.Height();
  // The right and bottom edges are summed in 64 bits so that x + w cannot overflow before the
  // clamp. For example, x = -10 and w = 30 in a 720-wide picture give left 0 and right 20.
  const ClippedArea clip{
      std::clamp(rect.x, 0, width), std::clamp(rect.y, 0, height),
      static_cast<int>(std::clamp<int64_t>(int64_t{rect.x} + rect.w, 0, width)),
      static_cast<int>(std::clamp<int64_t>(int64_t{rect.y} + rect.h, 0, height))};
  if (clip.left >= clip.right || clip.top >= clip.bottom) return;

  const auto* palette = reinterpret_cast<const uint32_t*>(rect.data[1]);
  // Maps picture coordinates back into the rectangle's bitmap through its own stride; the clip
  // keeps x and y inside the rectangle.
  auto entry = [&](int x, int y) -> uint32_t {
    const int index =
        rect.data[0][static_cast<ptrdiff_t>(y - rect.y) * rect.linesize[0] + (x - rect.x)];
    // An index of nb_colors or more reads as 0, which has alpha 0 and so is fully transparent.
    return index < rect.nb_colors ? palette[index] : 0;
  };

  uint8_t* luma = overlay.Plane(0);
  for (int y = clip.top; y < clip.bottom; ++y) {
    uint8_t* row = luma + static_cast<ptrdiff_t>(y) * overlay.Pitch(0);
    for (int x = clip.left; x < clip.right; ++x) {
      const uint32_t colour = entry(x, y);
      // For example, Y 235 at alpha 128 over an old value of 16 gives (30080 + 2032) / 255 =
      // 125.9, which rounds to 126.
      const int alpha = static_cast<int>(Channel(colour, 24));
      row[x] = static_cast<uint8_t>(
          RoundedQuotient(Channel(colour, 16) * alpha + row[x] * (255 - alpha), 255));
    }
  }

  uint8_t* u_plane = overlay.Plane(1);
  uint8_t* v_plane = overlay.Plane(2);
  // Using (bottom - 1) / 2 includes a block the rectangle only half covers. For example, rows 3..5
  // touch blocks 1 and 2.
  for (int block_y = clip.top / 2; block_y <= (clip.bottom - 1) / 2; ++block_y) {
    for (int block_x = clip.left / 2; block_x <= (clip.right - 1) / 2; ++block_x) {
      // The block's pixels inside the picture share its chroma; those the rectangle covers
      // pull it toward their colour by their alpha.
      const int block_pixels = (std::min(2 * block_x + 2, width) - 2 * block_x) *
                               (std::min(2 * block_y + 2, height) - 2 * block_y);
      int64_t alpha_sum = 0, u_sum = 0, v_sum = 0;
      for (int y = std::max(2 * block_y, clip.top); y < std::min(2 * block_y + 2, clip.bottom);
           ++y) {
        for (int x = std::max(2 * block_x, clip.left); x < std::min(2 * block_x + 2, clip.right);
             ++x) {
          const uint32_t colour = entry(x, y);
          const int64_t alpha = Channel(colour, 24);
          alpha_sum += alpha;
          u_sum += alpha * Channel(colour, 8);
          v_sum += alpha * Channel(colour, 0);
        }
      }
      // A block whose covered pixels are all transparent keeps its chroma unchanged.
      if (alpha_sum == 0) continue;
      // The uncovered and transparent share of the block keeps the old chroma. For example, with 4
      // pixels, 2 of them covered at alpha 255 with U 90, and an old U of 128: (45900 + 128 * 510)
      // / 1020 = 109.
      const int64_t total = int64_t{block_pixels} * 255;
      uint8_t& u = u_plane[static_cast<ptrdiff_t>(block_y) * overlay.Pitch(1) + block_x];
      uint8_t& v = v_plane[static_cast<ptrdiff_t>(block_y) * overlay.Pitch(2) + block_x];
      u = static_cast<uint8_t>(RoundedQuotient(u_sum + u * (total - alpha_sum), total));
      v = static_cast<uint8_t>(RoundedQuotient(v_sum + v * (total - alpha_sum), total));
    }
  }
}

}  // namespace korvex::engine
