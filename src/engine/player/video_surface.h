// Where the player shows its pictures: a surface of some pixel size that takes whole pictures.
// The player converts each shown picture to the surface's size itself (letterbox bands
// included), so a surface only keeps the newest picture and paints it; the Qt widget and the
// in-memory surface of the tests are the two kinds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace korvex::engine {

// A whole surface's picture: 32-bit pixels 0xffRRGGBB in native byte order (the libraries'
// AV_PIX_FMT_RGB32, Qt's QImage::Format_RGB32), rows top first, `width` pixels per row.
struct SurfacePicture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  // The shown picture's time and the sound clock when it was handed over, seconds from the
  // stream's origin (the clock is negative without sound): what measurements of picture and
  // sound in step read.
  double picture_time = 0;
  double audio_clock = -1;

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct SurfaceSize {
  int width = 0, height = 0;
  bool operator==(const SurfaceSize&) const = default;
};

class VideoSurface {
 public:
  virtual ~VideoSurface() = default;

  // The size in pixels that pictures should have now; any thread may ask.
  virtual SurfaceSize Size() const = 0;

  // Hands over the next picture to show, from the player's playback thread. A surface that has
  // not shown the previous picture yet drops it for this one: pictures never queue up.
  virtual void Present(std::shared_ptr<const SurfacePicture> picture) = 0;

  // Shows nothing (black) until the next Present, as when a file closes.
  virtual void Clear() = 0;
};

}  // namespace korvex::engine
