#include "engine/transcoder/picture_filter.h"

#include <memory>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/avutil.h>
#include <libavutil/mem.h>
}

namespace korvex::engine {

namespace {

std::string SourceArguments(const AVFrame& frame) {
  const AVRational sar =
      frame.sample_aspect_ratio.num > 0 ? frame.sample_aspect_ratio : AVRational{0, 1};
  // The time base only has to be valid: the pictures' own times are left as they are.
  return "video_size=" + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
         ":pix_fmt=" + std::to_string(frame.format) + ":time_base=1/" +
         std::to_string(AV_TIME_BASE) + ":pixel_aspect=" + std::to_string(sar.num) + "/" +
         std::to_string(sar.den);
}

}  // namespace

bool PictureFilter::Build(const AVFrame& frame) {
  graph_.reset(avfilter_graph_alloc());
  if (!graph_) return false;
  AVFilterGraph* graph = graph_.get();
  graph->nb_threads = 1;
  if (!convert_formats_) avfilter_graph_set_auto_convert(graph, AVFILTER_AUTO_CONVERT_NONE);
  if (avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in",
                                   SourceArguments(frame).c_str(), nullptr, graph) < 0 ||
      avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr,
                                   nullptr, graph) < 0)
    return false;
  // The chain goes between the source's output and the sink's input.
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
      avfilter_graph_parse_ptr(graph, chain_.c_str(), &open_inputs, &open_outputs, nullptr);
  avfilter_inout_free(&open_inputs);
  avfilter_inout_free(&open_outputs);
  return parsed >= 0 && avfilter_graph_config(graph, nullptr) >= 0;
}

bool PictureFilter::Apply(AVFrame& frame) {
  if (frame.format != format_ || frame.width != width_ || frame.height != height_) {
    format_ = frame.format;
    width_ = frame.width;
    height_ = frame.height;
    if (!Build(frame)) graph_.reset();
  }
  if (!graph_) return false;
  if (!output_) output_.reset(av_frame_alloc());
  // One picture in, the same picture out: a filter that kept it would fail here.
  if (!output_ || av_buffersrc_add_frame_flags(source_, &frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0 ||
      av_buffersink_get_frame(sink_, output_.get()) < 0) {
    graph_.reset();
    format_ = AV_PIX_FMT_NONE;
    return false;
  }
  // The filter's picture takes the frame's place with every property of the frame, so no
  // picture is copied.
  const AVRational filtered_aspect = output_->sample_aspect_ratio;
  if (av_frame_copy_props(output_.get(), &frame) < 0) {
    av_frame_unref(output_.get());
    return false;
  }
  output_->sample_aspect_ratio = filtered_aspect;
  av_frame_unref(&frame);
  av_frame_move_ref(&frame, output_.get());
  return true;
}

}  // namespace korvex::engine
