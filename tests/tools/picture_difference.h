// Comparing decoded pictures where encoding blurs every value a little: colours within a
// tolerance, and two pictures block by block so that a changed region shows as a set of blocks.
#pragma once

#include <string>
#include <vector>

#include "fixtures/decoded_media.h"

namespace korvex::testing {

// True when each of red, green and blue lies within `tolerance` of the expected value.
bool Near(fixtures::Rgb actual, fixtures::Rgb expected, int tolerance);
// "(r,g,b)", for failure messages.
std::string Text(fixtures::Rgb colour);

// A rectangle of pixels: [left, left + width) x [top, top + height).
struct PixelBox {
  int left = 0, top = 0, width = 0, height = 0;
  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
};

// The mean absolute difference of the red, green and blue values of two pictures of the same
// size over each kSide x kSide block (the blocks at the right and bottom edges may be smaller).
class BlockDifference {
 public:
  static constexpr int kSide = 16;

  BlockDifference(const fixtures::RgbPicture& a, const fixtures::RgbPicture& b);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  double At(int column, int row) const {
    return values_[static_cast<size_t>(row) * columns_ + column];
  }
  // The pixels block (column, row) covers.
  PixelBox Block(int column, int row) const;

 private:
  int width_ = 0, height_ = 0;
  int columns_ = 0, rows_ = 0;
  std::vector<double> values_;
};

// True when the two boxes share at least one pixel.
bool Overlap(const PixelBox& a, const PixelBox& b);
// True when `inner` lies wholly inside `outer`.
bool Inside(const PixelBox& inner, const PixelBox& outer);
// The box grown by `margin` pixels on every side.
PixelBox Grown(const PixelBox& box, int margin);

}  // namespace korvex::testing
