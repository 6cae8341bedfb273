// Turns decoded pictures as their stream's display matrix asks (see display_turn.h), so that
// everything after decoding (the hook, the preview, crop, scale and the filters) sees the
// picture upright, at its turned size. A quarter turn is libavfilter's "transpose", a half
// turn "hflip" and "vflip"; each picture comes back at once.
#pragma once

#include <cstdint>  // before the libraries' headers, which need its constant macros

extern "C" {
#include <libavutil/frame.h>
}

#include "engine/display_turn.h"
#include "engine/transcoder/picture_filter.h"

namespace korvex::engine {

class FrameTurner {
 public:
  // `turn`: clockwise degrees, 0, 90, 180 or 270.
  explicit FrameTurner(int turn = 0);

  int Turn() const { return turn_; }

  // Replaces the frame's picture by the turned one; times and every other property stay, the
  // sample aspect turns with the picture. False when the filter failed: the picture is then
  // unchanged.
  bool Apply(AVFrame& frame) { return filter_.Apply(frame); }

 private:
  int turn_;
  PictureFilter filter_;
};

}  // namespace korvex::engine
