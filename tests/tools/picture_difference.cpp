/*
 * Compares decoded RGB pictures that encoding has blurred. Near accepts a colour when each channel
 * is within a tolerance, and Text formats a colour for failure messages. BlockDifference checks
 * that both pictures have the same size, then splits them into kSide-pixel blocks and stores the
 * mean absolute channel difference of each block, row by row. Block gives the pixels a block
 * covers, so tests can relate the changed blocks to regions with Overlap, Inside and Grown.
 */
#include "picture_difference.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace korvex::testing {

bool Near(fixtures::Rgb actual, fixtures::Rgb expected, int tolerance) {
  return std::abs(actual.r - expected.r) <= tolerance &&
         std::abs(actual.g - expected.g) <= tolerance &&
         std::abs(actual.b - expected.b) <= tolerance;
}

std::string Text(fixtures::Rgb colour) {
  return "(" + std::to_string(colour.r) + "," + std::to_string(colour.g) + "," +
         std::to_string(colour.b) + ")";
}

BlockDifference::BlockDifference(const fixtures::RgbPicture& a, const fixtures::RgbPicture& b)
    : width_(a.width), height_(a.height) {
  // The sizes must match before any pixel is read, because every index into b comes from a's size.
  if (a.width != b.width || a.height != b.height) {
    throw std::invalid_argument("the pictures differ in size");
  }
  // Ceiling division so that a partial block at the edge still counts: a width of 100 gives (100 +
  // 15) / 16 = 7 columns, and the last column is 4 pixels wide.
  columns_ = (width_ + kSide - 1) / kSide;
  rows_ = (height_ + kSide - 1) / kSide;
  values_.assign(static_cast<size_t>(columns_) * rows_, 0.0);
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      const PixelBox box = Block(column, row);
      long sum = 0;
      for (int y = box.top; y < box.Bottom(); ++y) {
        for (int x = box.left; x < box.Right(); ++x) {
          const fixtures::Rgb p = a.At(x, y), q = b.At(x, y);
          sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
      }
      // Divides by three channels times the block's own pixel count, so a smaller edge block is
      // averaged over the pixels it covers, not over 256.
      values_[static_cast<size_t>(row) * columns_ + column] =
          static_cast<double>(sum) / (3.0 * box.width * box.height);
    }
  }
}

PixelBox BlockDifference::Block(int column, int row) const {
  const int left = column * kSide, top = row * kSide;
  // Clamps edge blocks to the picture: with a width of 100, column 6 starts at 96 and is min(16,
  // 4) = 4 wide.
  return {left, top, std::min(kSide, width_ - left), std::min(kSide, height_ - top)};
}

// The edges are half-open, so boxes that only touch share no pixel and do not overlap.
bool Overlap(const PixelBox& a, const PixelBox& b) {
  return a.left < b.Right() && b.left < a.Right() && a.top < b.Bottom() && b.top < a.Bottom();
}

bool Inside(const PixelBox& inner, const PixelBox& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.Right() <= outer.Right() &&
         inner.Bottom() <= outer.Bottom();
}

PixelBox Grown(const PixelBox& box, int margin) {
  return {box.left - margin, box.top - margin, box.width + 2 * margin, box.height + 2 * margin};
}

}  // namespace korvex::testing
