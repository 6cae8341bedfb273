// Rows of 24-bit BGR pixels in memory: a whole bitmap or a band of its rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/bitmap/bitmap24.h"

namespace korvex::workflow {

struct PixelRows {
  uint8_t* data = nullptr;  // the first pixel of the top row
  int stride = 0;           // bytes from one row to the next
  int width = 0;            // pixels in a row
  int height = 0;           // rows

  uint8_t* Row(int y) const { return data + static_cast<ptrdiff_t>(y) * stride; }
  // The bytes from the first pixel of the top row to the end of the last row's stride.
  size_t SpanBytes() const { return static_cast<size_t>(stride) * static_cast<size_t>(height); }
};

inline PixelRows RowsOf(engine::Bitmap24& frame) {
  return {frame.Data(), frame.Stride(), frame.Width(), frame.Height()};
}

}  // namespace korvex::workflow
