// Deinterlaces decoded pictures one at a time, for the "deinterlace" setting. The filter is
// libpostproc's deinterlacer run through libavfilter ("pp=fd"): it keeps every second line and
// rebuilds the lines between from their neighbours with a (-1 4 2 4 -1)/8 vertical filter. It
// reads the picture alone, so every picture comes back at once, before the next is decoded;
// the temporal deinterlacers (yadif, bwdif, w3fdif) and estdif hold pictures back.
#pragma once

#include <cstdint>  // before the libraries' headers, which need its constant macros

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "engine/library_objects.h"
#include "engine/transcoder/filter_graph_ptr.h"

namespace korvex::engine {

class FrameDeinterlacer {
 public:
  enum class Outcome {
    kDeinterlaced,
    kFailed,  // the filter cannot take the picture's format or size (under 32 lines), or failed
  };

  // Replaces the frame's picture by the deinterlaced one, which the filter wrote into buffers
  // of its own; format, size, times and every other property of the frame stay. Unless the outcome
  // is kDeinterlaced the picture is unchanged. The filter graph is built for the first picture and
  // again when a picture comes in another format or size.
  Outcome Deinterlace(AVFrame& frame);

 private:
  // True when the graph takes pictures like `frame`. A graph that cannot be built is not tried
  // again until the format or size changes.
  bool Prepare(const AVFrame& frame);
  bool Build(const AVFrame& frame);
  // After a failure inside the graph: the next picture builds a new one.
  void Drop();

  FilterGraphPtr graph_;
  AVFilterContext* source_ = nullptr;  // owned by the graph
  AVFilterContext* sink_ = nullptr;    // owned by the graph
  FramePtr output_;                    // the filter's picture, until it replaces the frame's
  // The pictures the graph was built (or failed to be built) for.
  int format_ = AV_PIX_FMT_NONE;
  int width_ = 0, height_ = 0;
};

}  // namespace korvex::engine
