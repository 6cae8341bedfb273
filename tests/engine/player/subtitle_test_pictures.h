// Pictures and bitmap rectangles for the subtitle tests: solid rectangles with a four-colour
// palette, and checks of single samples of an overlay's planes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "engine/player/overlay.h"

namespace korvex::engine {

// Luma and chroma of the pictures' untouched background (an overlay's initial black).
constexpr int kBlackY = 16, kNeutralChroma = 128;

// A colour in Y, U, V with alpha, packed as the track keeps palettes.
constexpr uint32_t Yuva(uint32_t a, uint32_t y, uint32_t u, uint32_t v) {
  return a << 24 | y << 16 | u << 8 | v;
}

// A bitmap rectangle of one palette colour, owning its pixels and palette.
class SolidRect {
 public:
  SolidRect(int x, int y, int w, int h, uint32_t colour, uint8_t index = 1)
      : pixels_(static_cast<size_t>(w) * h, index), palette_(4, 0) {
    palette_[1] = colour;
    rect_.x = x, rect_.y = y, rect_.w = w, rect_.h = h;
    rect_.nb_colors = 4;
    rect_.type = SUBTITLE_BITMAP;
    rect_.data[0] = pixels_.data();
    rect_.linesize[0] = w;
    rect_.data[1] = reinterpret_cast<uint8_t*>(palette_.data());
  }
  AVSubtitleRect& Get() { return rect_; }

 private:
  std::vector<uint8_t> pixels_;
  std::vector<uint32_t> palette_;
  AVSubtitleRect rect_{};
};

// One sample of a plane: 0 luma, 1 U, 2 V; coordinates in that plane's samples.
struct Probe {
  int plane, x, y, expected;
};

inline void ExpectSamples(const Overlay& overlay, const std::vector<Probe>& probes,
                          const std::string& what) {
  for (const Probe& probe : probes) {
    EXPECT_EQ(overlay.Plane(probe.plane)[probe.y * overlay.Pitch(probe.plane) + probe.x],
              probe.expected)
        << what << ": plane " << probe.plane << " at " << probe.x << "," << probe.y;
  }
}

}  // namespace korvex::engine
