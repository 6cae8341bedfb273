// A picture slot's own copy of a decoded picture: planar 4:2:0, Y then U then V, each plane
// with its own row length. Its lock is held while the picture is written, hooked, blended
// or read.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace korvex::engine {

class Overlay {
 public:
  // Sizes the planes for a `width` x `height` picture (chroma planes half size, rounded up).
  Overlay(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  uint8_t* Plane(int index) { return planes_[index].data(); }
  const uint8_t* Plane(int index) const { return planes_[index].data(); }
  int Pitch(int index) const { return pitches_[index]; }
  // Plane pointers and row lengths as the libraries' picture functions take them.
  std::array<uint8_t*, 4> Planes();
  std::array<int, 4> Pitches() const;

  std::mutex& Lock() { return lock_; }

 private:
  int width_, height_;
  std::array<int, 3> pitches_;
  std::array<std::vector<uint8_t>, 3> planes_;
  std::mutex lock_;
};

}  // namespace korvex::engine
