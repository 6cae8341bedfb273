#include "engine/player/overlay.h"

namespace korvex::engine {

namespace {
// Rows padded to 32 bytes and one spare row, so that the scaler's vector code may read and
// write whole blocks past a row's last pixel.
int PaddedPitch(int width) { return (width + 31) & ~31; }
}  // namespace

Overlay::Overlay(int width, int height) : width_(width), height_(height) {
  const int chroma_width = (width + 1) / 2, chroma_height = (height + 1) / 2;
  pitches_ = {PaddedPitch(width), PaddedPitch(chroma_width), PaddedPitch(chroma_width)};
  planes_[0].assign(static_cast<size_t>(pitches_[0]) * (height + 1), 16);
  planes_[1].assign(static_cast<size_t>(pitches_[1]) * (chroma_height + 1), 128);
  planes_[2].assign(static_cast<size_t>(pitches_[2]) * (chroma_height + 1), 128);
}

std::array<uint8_t*, 4> Overlay::Planes() {
  return {planes_[0].data(), planes_[1].data(), planes_[2].data(), nullptr};
}

std::array<int, 4> Overlay::Pitches() const { return {pitches_[0], pitches_[1], pitches_[2], 0}; }

}  // namespace korvex::engine
