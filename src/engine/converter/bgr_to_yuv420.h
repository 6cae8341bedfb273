// The conversion of 24-bit BGR rows into 4:2:0 planes, for the hook's way back into the most
// common decoded format. Each pair of rows gives one row of chroma, the average of each
// 2 x 2 block. Limited range follows
// BT.601 studio levels (Y 16..235), full range the JPEG levels (0..255), both in 8-bit fixed
// point. Processors with AVX2 take 32 pixels a step, those with SSSE3 16; the others, and the
// last pixels of a row, go pixel by pixel with the same arithmetic, so all give the same bytes.
#pragma once

#include <cstdint>

namespace korvex::engine {

struct Yuv420Planes {
  uint8_t* y = nullptr;
  int y_stride = 0;
  uint8_t* u = nullptr;
  int u_stride = 0;
  uint8_t* v = nullptr;
  int v_stride = 0;
};

// The vector instructions the conversion may use, fewest first.
enum class BgrVectors { kNone, kSsse3, kAvx2 };

// Converts a picture whose `width` and `height` are even, with the best vectors there are.
void BgrToYuv420(const uint8_t* bgr, int bgr_stride, int width, int height,
                 const Yuv420Planes& planes, bool full_range);

// The same with no better vectors than `most` (and none the processor lacks).
void BgrToYuv420Using(BgrVectors most, const uint8_t* bgr, int bgr_stride, int width, int height,
                      const Yuv420Planes& planes, bool full_range);

}  // namespace korvex::engine
