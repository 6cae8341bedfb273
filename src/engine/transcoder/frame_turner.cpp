#include "engine/transcoder/frame_turner.h"

#include <string>
#include <utility>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/avutil.h>
}

#include "engine/display_turn.h"

namespace korvex::engine {

namespace {

const char* TurnFilters(int turn) {
  switch (turn) {
    case 90:
      return "transpose=dir=clock";
    case 180:
      return "hflip,vflip";
    case 270:
      return "transpose=dir=cclock";
    default:
      return "null";
  }
}

AVRational Inverted(AVRational ratio) {
  return ratio.num > 0 && ratio.den > 0 ? AVRational{ratio.den, ratio.num} : ratio;
}

struct FilterInOutDeleter {
  void operator()(AVFilterInOut* list) const { avfilter_inout_free(&list); }
};
using FilterInOutPtr = std::unique_ptr<AVFilterInOut, FilterInOutDeleter>;

}  // namespace

ShownPicture ShownPictureOf(int width, int height, AVRational sample_aspect, int turn) {
  ShownPicture shown{width, height, sample_aspect};
  if (TurnsSideways(turn)) {
    std::swap(shown.width, shown.height);
    shown.sample_aspect = Inverted(shown.sample_aspect);
  }
  return shown;
}

bool FrameTurner::Build(const AVFrame& frame) {
  graph_.reset(avfilter_graph_alloc());
  if (!graph_) return false;
  AVFilterGraph* graph = graph_.get();
  graph->nb_threads = 1;
  const AVRational sar =
      frame.sample_aspect_ratio.num > 0 ? frame.sample_aspect_ratio : AVRational{0, 1};
  // The time base only has to be valid: the pictures' own times are left as they are.
  const std::string arguments =
      "video_size=" + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
      ":pix_fmt=" + std::to_string(frame.format) + ":time_base=1/" + std::to_string(AV_TIME_BASE) +
      ":pixel_aspect=" + std::to_string(sar.num) + "/" + std::to_string(sar.den);
  if (avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in",
                                   arguments.c_str(), nullptr, graph) < 0 ||
      avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr,
                                   nullptr, graph) < 0)
    return false;
  // The chain of the turn goes between the source's output and the sink's input.
  FilterInOutPtr outputs(avfilter_inout_alloc());
  FilterInOutPtr inputs(avfilter_inout_alloc());
  if (!outputs || !inputs) return false;
  outputs->name = av_strdup("in");
  outputs->filter_ctx = source_;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = sink_;
  AVFilterInOut* open_inputs = inputs.release();
  AVFilterInOut* open_outputs = outputs.release();
  const int parsed =
      avfilter_graph_parse_ptr(graph, TurnFilters(turn_), &open_inputs, &open_outputs, nullptr);
  avfilter_inout_free(&open_inputs);
  avfilter_inout_free(&open_outputs);
  return parsed >= 0 && avfilter_graph_config(graph, nullptr) >= 0;
}

bool FrameTurner::Apply(AVFrame& frame) {
  if (!graph_ || frame.format != format_ || frame.width != width_ || frame.height != height_) {
    format_ = frame.format;
    width_ = frame.width;
    height_ = frame.height;
    if (!Build(frame)) {
      graph_.reset();
      return false;
    }
  }
  if (!output_) output_.reset(av_frame_alloc());
  if (!output_ || av_buffersrc_add_frame_flags(source_, &frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0 ||
      av_buffersink_get_frame(sink_, output_.get()) < 0) {
    graph_.reset();
    return false;
  }
  const AVRational turned_aspect = output_->sample_aspect_ratio;
  if (av_frame_copy_props(output_.get(), &frame) < 0) {
    av_frame_unref(output_.get());
    return false;
  }
  output_->sample_aspect_ratio = turned_aspect;
  av_frame_unref(&frame);
  av_frame_move_ref(&frame, output_.get());
  return true;
}

}  // namespace korvex::engine
