// Turns decoded pictures as their stream's display matrix asks (see display_turn.h), so that
// everything after decoding (the hook, the preview, crop, scale and the filters) sees the
// picture upright, at its turned size. A quarter turn is libavfilter's "transpose", a half
// turn "hflip" and "vflip"; each picture comes back at once.
#pragma once

#include <cstdint>  // before the libraries' headers, which need its constant macros

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavfilter/avfilter.h>
#include <libavutil/frame.h>
}

#include "engine/library_objects.h"
#include "engine/transcoder/filter_graph_ptr.h"

namespace korvex::engine {

// The size and sample aspect of a stream's pictures once turned.
struct ShownPicture {
  int width = 0, height = 0;
  AVRational sample_aspect{0, 1};
};
ShownPicture ShownPictureOf(int width, int height, AVRational sample_aspect, int turn);
inline ShownPicture ShownPictureOf(const AVCodecParameters& coded, int turn) {
  return ShownPictureOf(coded.width, coded.height, coded.sample_aspect_ratio, turn);
}

class FrameTurner {
 public:
  // `turn`: clockwise degrees, 0, 90, 180 or 270.
  explicit FrameTurner(int turn = 0) : turn_(turn) {}

  int Turn() const { return turn_; }

  // Replaces the frame's picture by the turned one; times and every other property stay,
  // the sample aspect turns with the picture. False when the filter failed: the picture is
  // then unchanged. The graph is built for the first picture and again when a picture comes
  // in another format or size.
  bool Apply(AVFrame& frame);

 private:
  bool Build(const AVFrame& frame);

  int turn_;
  FilterGraphPtr graph_;
  AVFilterContext* source_ = nullptr;  // owned by the graph
  AVFilterContext* sink_ = nullptr;    // owned by the graph
  FramePtr output_;
  int format_ = -1;
  int width_ = 0, height_ = 0;
};

}  // namespace korvex::engine
