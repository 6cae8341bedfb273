// One decoded picture in, the same picture filtered out at once: a libavfilter chain between a
// buffer source and a sink, for filters that read each picture alone (the deinterlacer, the
// display turn). The graph is built for the first picture and again when a picture comes in
// another format or size.
#pragma once

#include <cstdint>  // before the libraries' headers, which need its constant macros

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <string>

#include "engine/library_objects.h"
#include "engine/transcoder/filter_graph_ptr.h"

namespace korvex::engine {

class PictureFilter {
 public:
  // `chain`: the filters in libavfilter's text form. Without `convert_formats` a picture in a
  // format the chain cannot take fails instead of being converted.
  PictureFilter(std::string chain, bool convert_formats)
      : chain_(std::move(chain)), convert_formats_(convert_formats) {}

  // Replaces the frame's picture by the filtered one, which the filter wrote into buffers of
  // its own; times and every other property of the frame stay, except the sample aspect, which
  // follows the chain. False when the chain cannot take the picture or failed: the picture is
  // then unchanged. A graph that cannot be built is not tried again until the format or size
  // changes; one that failed on a picture is built anew for the next.
  bool Apply(AVFrame& frame);

 private:
  bool Build(const AVFrame& frame);

  std::string chain_;
  bool convert_formats_;
  FilterGraphPtr graph_;
  AVFilterContext* source_ = nullptr;  // owned by the graph
  AVFilterContext* sink_ = nullptr;    // owned by the graph
  FramePtr output_;                    // the filter's picture, until it replaces the frame's
  // The pictures the graph was built (or failed to be built) for.
  int format_ = AV_PIX_FMT_NONE;
  int width_ = 0, height_ = 0;
};

}  // namespace korvex::engine
