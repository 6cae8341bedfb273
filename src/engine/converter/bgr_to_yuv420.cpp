/*
 * Converts each pair of 24-bit BGR rows into two Y rows and one shared U and V row, using 8-bit
 * fixed-point weights chosen by the range flag. In each row pair, the AVX2 loop takes 32-pixel
 * steps from the row start and the SSSE3 loop takes 16-pixel steps from where it stopped. The
 * scalar loop finishes the rest, so each pixel is written by exactly one path. The vector paths
 * deinterleave the bytes with pshufb controls built at compile time. They then widen them to
 * 16-bit lanes for the same sums the scalar code does.
 */
#include "engine/converter/bgr_to_yuv420.h"

#include <algorithm>
#include <array>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace korvex::engine {

namespace {

// Weights of red, green and blue, in 1/256.
struct Weights {
  int16_t r, g, b;
};
struct Levels {
  Weights y, u, v;
  // Added after the shift, to lift luma to its black level: 16 for limited range, 0 for full.
  // Chroma is centred on 128 in ChromaOf instead.
  int16_t y_offset;
};
// For a white pixel at limited range, (66 + 129 + 25) * 255 + 128 = 56228, >> 8 = 219, + 16 = 235.
// At full range, 256 * 255 + 128 = 65408, >> 8 = 255. Each chroma row of weights sums to 0, so
// grey gives 128.
constexpr Levels kLimited = {{66, 129, 25}, {-38, -74, 112}, {112, -94, -18}, 16};
constexpr Levels kFull = {{77, 150, 29}, {-43, -85, 128}, {128, -107, -21}, 0};

// BGR order, so pixel[2] is red and pixel[0] is blue. The + 128 rounds the shift to nearest.
uint8_t LumaOf(const uint8_t* pixel, const Levels& levels) {
  const int sum = levels.y.r * pixel[2] + levels.y.g * pixel[1] + levels.y.b * pixel[0] + 128;
  return static_cast<uint8_t>((sum >> 8) + levels.y_offset);
}

// `r`, `g`, `b` are block averages. The 16-bit sum saturates before the shift, as the vector
// path's does, which matters only for pure blue or red at full range.
uint8_t ChromaOf(int r, int g, int b, const Weights& weights) {
  // Pure blue at full range gives 128 * 255 + 128 = 32768, cut to 32767, >> 8 = 127, + 128 = 255.
  // A 16-bit lane that did not saturate would wrap to -32768 and give 0.
  const int sum = std::min(weights.r * r + weights.g * g + weights.b * b + 128, 32767);
  // The sum can be negative. Pure red at full range gives U = -43 * 255 + 128 = -10837, >> 8 =
  // -43, + 128 = 85.
  return static_cast<uint8_t>(std::clamp((sum >> 8) + 128, 0, 255));
}

// Pixels [x_begin, width) of one row pair.
void ConvertPairScalar(const uint8_t* top, const uint8_t* bottom, int x_begin, int width,
                       uint8_t* y_top, uint8_t* y_bottom, uint8_t* u, uint8_t* v,
                       const Levels& levels) {
  // Each step reads x and x + 1 of both rows, so `width` and `x_begin` must be even. A step writes
  // four luma bytes and one U and one V byte at x / 2.
  for (int x = x_begin; x < width; x += 2) {
    const uint8_t* a = top + 3 * x;
    const uint8_t* b = bottom + 3 * x;
    y_top[x] = LumaOf(a, levels);
    y_top[x + 1] = LumaOf(a + 3, levels);
    y_bottom[x] = LumaOf(b, levels);
    y_bottom[x + 1] = LumaOf(b + 3, levels);
    // A rounded block average: for 10, 11, 11 and 12 the sum is 44, and (44 + 2) >> 2 = 11.
    const int blue = (a[0] + a[3] + b[0] + b[3] + 2) >> 2;
    const int green = (a[1] + a[4] + b[1] + b[4] + 2) >> 2;
    const int red = (a[2] + a[5] + b[2] + b[5] + 2) >> 2;
    u[x / 2] = ChromaOf(red, green, blue, levels.u);
    v[x / 2] = ChromaOf(red, green, blue, levels.v);
  }
}

#if defined(__x86_64__)

constexpr int kStepPixels = 16;

using ShuffleMask = std::array<uint8_t, 16>;

// The pshufb control that takes, from bytes 16 part .. 16 part + 15 of 16 pixels, the bytes
// of `channel` (0 blue, 1 green, 2 red) to their pixel's place; 0x80 gives zero.
constexpr ShuffleMask ChannelMask(int part, int channel) {
  ShuffleMask mask{};
  for (int pixel = 0; pixel < kStepPixels; ++pixel) {
    // Pixel p's byte of `channel` lies at 3 p + channel of the 48 bytes. For part 1 and red, pixel
    // 5 lands on byte 1, while pixel 4 (-2) and pixel 10 (16) fall outside the part and get 0x80.
    const int byte = 3 * pixel + channel - 16 * part;
    mask[static_cast<size_t>(pixel)] = byte >= 0 && byte < 16 ? static_cast<uint8_t>(byte) : 0x80;
  }
  return mask;
}

struct ChannelMasks {
  std::array<std::array<ShuffleMask, 3>, 3> masks;  // [channel][part]
};
constexpr ChannelMasks MakeMasks() {
  ChannelMasks all{};
  for (int channel = 0; channel < 3; ++channel)
    for (int part = 0; part < 3; ++part)
      all.masks[static_cast<size_t>(channel)][static_cast<size_t>(part)] =
          ChannelMask(part, channel);
  return all;
}
constexpr ChannelMasks kMasks = MakeMasks();

// The target attribute lets these helpers use SSSE3 instructions without building the whole file
// for SSSE3. Forced inlining places them in ConvertPairSsse3 and ConvertPairAvx2, whose targets
// include SSSE3. Those two are called only when the chosen level is above kNone.
#define KORVEX_SSSE3 __attribute__((target("ssse3"), always_inline)) inline

struct Planar16 {
  __m128i channel[3];  // blue, green, red: one byte per pixel
};

// The nine shuffle controls, loaded once per row pair.
struct Shuffles {
  __m128i mask[3][3];  // [channel][part]
};

KORVEX_SSSE3 Shuffles LoadShuffles() {
  Shuffles shuffles;
  for (int channel = 0; channel < 3; ++channel)
    for (int part = 0; part < 3; ++part)
      shuffles.mask[channel][part] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(
          kMasks.masks[static_cast<size_t>(channel)][static_cast<size_t>(part)].data()));
  return shuffles;
}

KORVEX_SSSE3 Planar16 Deinterleave(const uint8_t* pixels, const Shuffles& shuffles) {
  // The three loads cover exactly the 48 bytes of 16 pixels. Each byte position is non-zero in
  // only one of the three shuffles, so OR-ing them gathers the whole channel.
  const __m128i parts[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 16)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 32))};
  Planar16 planar;
  for (int channel = 0; channel < 3; ++channel)
    planar.channel[channel] =
        _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(parts[0], shuffles.mask[channel][0]),
                                  _mm_shuffle_epi8(parts[1], shuffles.mask[channel][1])),
                     _mm_shuffle_epi8(parts[2], shuffles.mask[channel][2]));
  return planar;
}

// 8 lanes of weights r * red + g * green + b * blue in 16 bits; exact as unsigned for luma.
KORVEX_SSSE3 __m128i Weigh(__m128i red, __m128i green, __m128i blue, const Weights& weights) {
  return _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(red, _mm_set1_epi16(weights.r)),
                                     _mm_mullo_epi16(green, _mm_set1_epi16(weights.g))),
                       _mm_mullo_epi16(blue, _mm_set1_epi16(weights.b)));
}

// Eight pixels' luma in 16-bit lanes. The shift must be logical, because the unsigned sum reaches
// 56228 or 65408, which a signed shift would read as negative.
KORVEX_SSSE3 __m128i LumaHalf(__m128i red, __m128i green, __m128i blue, const Levels& levels) {
  const __m128i sum = _mm_add_epi16(Weigh(red, green, blue, levels.y), _mm_set1_epi16(128));
  return _mm_add_epi16(_mm_srli_epi16(sum, 8), _mm_set1_epi16(levels.y_offset));
}

KORVEX_SSSE3 void StoreLuma(const Planar16& pixels, uint8_t* out, const Levels& levels) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = LumaHalf(_mm_unpacklo_epi8(pixels.channel[2], zero),
                               _mm_unpacklo_epi8(pixels.channel[1], zero),
                               _mm_unpacklo_epi8(pixels.channel[0], zero), levels);
  const __m128i high = LumaHalf(_mm_unpackhi_epi8(pixels.channel[2], zero),
                                _mm_unpackhi_epi8(pixels.channel[1], zero),
                                _mm_unpackhi_epi8(pixels.channel[0], zero), levels);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
}

// The 2 x 2 block averages of one channel over the 16 pixels of both rows: 8 lanes.
KORVEX_SSSE3 __m128i BlockAverage(__m128i top, __m128i bottom) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
  const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
  // hadd adds adjacent pairs of the summed rows: blocks 0-3 come from pixels 0-7 and blocks 4-7
  // from pixels 8-15. A lane holds at most 4 * 255 + 2 = 1022, so 16 bits suffice.
  return _mm_srli_epi16(_mm_add_epi16(_mm_hadd_epi16(low, high), _mm_set1_epi16(2)), 2);
}

KORVEX_SSSE3 void StoreChroma(__m128i red, __m128i green, __m128i blue, const Weights& weights,
                              uint8_t* out) {
  // The saturating add matches ChromaOf's cap at 32767. The arithmetic shift keeps negative sums
  // negative, and the unsigned pack clamps to 0..255. Only the low 8 bytes, one per block, are
  // stored.
  const __m128i sum = _mm_adds_epi16(Weigh(red, green, blue, weights), _mm_set1_epi16(128));
  const __m128i centred = _mm_add_epi16(_mm_srai_epi16(sum, 8), _mm_set1_epi16(128));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(centred, centred));
}

// The whole steps of one row pair from pixel `x`; returns the first pixel left for the scalar
// path.
__attribute__((target("ssse3"))) int ConvertPairSsse3(const uint8_t* top, const uint8_t* bottom,
                                                      int x, int width, uint8_t* y_top,
                                                      uint8_t* y_bottom, uint8_t* u, uint8_t* v,
                                                      const Levels& levels) {
  const Shuffles shuffles = LoadShuffles();
  // Runs only while 16 whole pixels remain: with `width` 50 and `x` 32 it converts pixels 32..47
  // and returns 48.
  for (; x + kStepPixels <= width; x += kStepPixels) {
    const Planar16 a = Deinterleave(top + 3 * x, shuffles);
    const Planar16 b = Deinterleave(bottom + 3 * x, shuffles);
    StoreLuma(a, y_top + x, levels);
    StoreLuma(b, y_bottom + x, levels);
    const __m128i blue = BlockAverage(a.channel[0], b.channel[0]);
    const __m128i green = BlockAverage(a.channel[1], b.channel[1]);
    const __m128i red = BlockAverage(a.channel[2], b.channel[2]);
    StoreChroma(red, green, blue, levels.u, u + x / 2);
    StoreChroma(red, green, blue, levels.v, v + x / 2);
  }
  return x;
}

#undef KORVEX_SSSE3

// The same arithmetic on 16 pixels per register: twice the pixels per instruction, from the
// same deinterleaved bytes.
#define KORVEX_AVX2 __attribute__((target("avx2"), always_inline)) inline

// The 16 pixels of `pixels` as 16-bit lanes, blue, green, red.
struct Wide16 {
  __m256i channel[3];
};

KORVEX_AVX2 Wide16 Widen(const Planar16& pixels) {
  Wide16 wide;
  for (int channel = 0; channel < 3; ++channel)
    wide.channel[channel] = _mm256_cvtepu8_epi16(pixels.channel[channel]);
  return wide;
}

KORVEX_AVX2 __m256i Weigh(const Wide16& pixels, const Weights& weights) {
  return _mm256_add_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(pixels.channel[2], _mm256_set1_epi16(weights.r)),
                       _mm256_mullo_epi16(pixels.channel[1], _mm256_set1_epi16(weights.g))),
      _mm256_mullo_epi16(pixels.channel[0], _mm256_set1_epi16(weights.b)));
}

// 16 luma values as 16-bit lanes.
KORVEX_AVX2 __m256i Luma(const Wide16& pixels, const Levels& levels) {
  const __m256i sum = _mm256_add_epi16(Weigh(pixels, levels.y), _mm256_set1_epi16(128));
  return _mm256_add_epi16(_mm256_srli_epi16(sum, 8), _mm256_set1_epi16(levels.y_offset));
}

// Packs two registers of 16-bit lanes into 32 bytes in their order (the pack works per
// 128-bit half, the permute puts the halves back in place).
KORVEX_AVX2 __m256i PackInOrder(__m256i first, __m256i second) {
  // The pack leaves first's low eight, second's low eight, first's high eight and second's high
  // eight. 0xD8 picks qwords 0, 2, 1, 3, putting all of first before all of second.
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
}

KORVEX_AVX2 __m128i ChromaBytes(const Wide16& averages, const Weights& weights) {
  const __m256i sum = _mm256_adds_epi16(Weigh(averages, weights), _mm256_set1_epi16(128));
  const __m256i centred = _mm256_add_epi16(_mm256_srai_epi16(sum, 8), _mm256_set1_epi16(128));
  // Packing `centred` with itself leaves its 16 bytes in order in the low half, which the cast
  // keeps: one byte per block of the 32-pixel step.
  return _mm256_castsi256_si128(PackInOrder(centred, centred));
}

// The whole 32-pixel steps of one row pair; returns the first pixel left.
__attribute__((target("avx2"))) int ConvertPairAvx2(const uint8_t* top, const uint8_t* bottom,
                                                    int width, uint8_t* y_top, uint8_t* y_bottom,
                                                    uint8_t* u, uint8_t* v, const Levels& levels) {
  constexpr int kPixels = 2 * kStepPixels;
  const Shuffles shuffles = LoadShuffles();
  int x = 0;
  for (; x + kPixels <= width; x += kPixels) {
    const Wide16 top_left = Widen(Deinterleave(top + 3 * x, shuffles));
    const Wide16 top_right = Widen(Deinterleave(top + 3 * (x + kStepPixels), shuffles));
    const Wide16 bottom_left = Widen(Deinterleave(bottom + 3 * x, shuffles));
    const Wide16 bottom_right = Widen(Deinterleave(bottom + 3 * (x + kStepPixels), shuffles));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y_top + x),
                        PackInOrder(Luma(top_left, levels), Luma(top_right, levels)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y_bottom + x),
                        PackInOrder(Luma(bottom_left, levels), Luma(bottom_right, levels)));
    // The pairwise sums come out per 128-bit half: blocks 0-3 and 8-11 from the left pixels'
    // halves, 4-7 and 12-15 from the right ones'; the permute puts them in order.
    Wide16 averages;
    for (int channel = 0; channel < 3; ++channel) {
      const __m256i left =
          _mm256_add_epi16(top_left.channel[channel], bottom_left.channel[channel]);
      const __m256i right =
          _mm256_add_epi16(top_right.channel[channel], bottom_right.channel[channel]);
      const __m256i sums = _mm256_permute4x64_epi64(_mm256_hadd_epi16(left, right), 0xD8);
      averages.channel[channel] =
          _mm256_srli_epi16(_mm256_add_epi16(sums, _mm256_set1_epi16(2)), 2);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), ChromaBytes(averages, levels.u));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2), ChromaBytes(averages, levels.v));
  }
  return x;
}

#undef KORVEX_AVX2

BgrVectors ProcessorVectors() {
  // __builtin_cpu_init fills the processor data that __builtin_cpu_supports reads. This is needed
  // when the code runs before static constructors.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return BgrVectors::kAvx2;
  return __builtin_cpu_supports("ssse3") ? BgrVectors::kSsse3 : BgrVectors::kNone;
}

#else

BgrVectors ProcessorVectors() { return BgrVectors::kNone; }

#endif

void Convert(const uint8_t* bgr, int bgr_stride, int width, int height, const Yuv420Planes& planes,
             bool full_range, BgrVectors vectors) {
  const Levels& levels = full_range ? kFull : kLimited;
  // Steps by row pairs, so `height` must be even. row / 2 picks the chroma row that the pair
  // shares.
  for (int row = 0; row < height; row += 2) {
    // The cast widens before multiplying, so row * stride cannot overflow int on tall pictures.
    const uint8_t* top = bgr + static_cast<std::ptrdiff_t>(row) * bgr_stride;
    const uint8_t* bottom = top + bgr_stride;
    uint8_t* y_top = planes.y + static_cast<std::ptrdiff_t>(row) * planes.y_stride;
    uint8_t* y_bottom = y_top + planes.y_stride;
    uint8_t* u = planes.u + static_cast<std::ptrdiff_t>(row / 2) * planes.u_stride;
    uint8_t* v = planes.v + static_cast<std::ptrdiff_t>(row / 2) * planes.v_stride;
    int done = 0;
#if defined(__x86_64__)
    // Each path starts where the previous one stopped. Width 70 gives AVX2 pixels 0..63, SSSE3
    // none (64 + 16 > 70) and scalar 64..69. Width 50 gives AVX2 0..31, SSSE3 32..47 and scalar
    // 48..49.
    if (vectors == BgrVectors::kAvx2)
      done = ConvertPairAvx2(top, bottom, width, y_top, y_bottom, u, v, levels);
    if (vectors != BgrVectors::kNone)
      done = ConvertPairSsse3(top, bottom, done, width, y_top, y_bottom, u, v, levels);
#endif
    ConvertPairScalar(top, bottom, done, width, y_top, y_bottom, u, v, levels);
  }
}

}  // namespace

void BgrToYuv420(const uint8_t* bgr, int bgr_stride, int width, int height,
                 const Yuv420Planes& planes, bool full_range) {
  BgrToYuv420Using(BgrVectors::kAvx2, bgr, bgr_stride, width, height, planes, full_range);
}

void BgrToYuv420Using(BgrVectors most, const uint8_t* bgr, int bgr_stride, int width, int height,
                      const Yuv420Planes& planes, bool full_range) {
  // Detected once, on the first call; a function-local static is initialized only once, even when
  // threads race. std::min then keeps the lower of the caller's limit and this level, since the
  // enum lists levels fewest first.
  static const BgrVectors available = ProcessorVectors();
  Convert(bgr, bgr_stride, width, height, planes, full_range, std::min(most, available));
}

}  // namespace korvex::engine
