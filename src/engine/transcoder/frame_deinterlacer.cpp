// The deinterlacing graph: "buffer" → "pp=fd" → "buffersink". Automatic format conversion is
// off, so a picture in a format the filter cannot take fails instead of being converted.
#include "engine/transcoder/frame_deinterlacer.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/avutil.h>
}

#include <string>

namespace korvex::engine {

namespace {

// libpostproc reads outside its buffers on pictures of 16 to 31 lines; pictures that small are
// left as they are.
constexpr int kFewestLines = 32;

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

bool FrameDeinterlacer::Build(const AVFrame& frame) {
  graph_.reset();
  if (frame.height < kFewestLines) return false;
  graph_.reset(avfilter_graph_alloc());
  if (!graph_) return false;
  AVFilterGraph* graph = graph_.get();
  graph->nb_threads = 1;
  avfilter_graph_set_auto_convert(graph, AVFILTER_AUTO_CONVERT_NONE);
  AVFilterContext* deinterlace = nullptr;
  const bool built =
      avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in",
                                   SourceArguments(frame).c_str(), nullptr, graph) >= 0 &&
      avfilter_graph_create_filter(&deinterlace, avfilter_get_by_name("pp"), "deinterlace", "fd",
                                   nullptr, graph) >= 0 &&
      avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr,
                                   nullptr, graph) >= 0 &&
      avfilter_link(source_, 0, deinterlace, 0) >= 0 &&
      avfilter_link(deinterlace, 0, sink_, 0) >= 0 && avfilter_graph_config(graph, nullptr) >= 0;
  if (!built) graph_.reset();
  return built;
}

bool FrameDeinterlacer::Prepare(const AVFrame& frame) {
  if (frame.format != format_ || frame.width != width_ || frame.height != height_) {
    format_ = frame.format;
    width_ = frame.width;
    height_ = frame.height;
    Build(frame);
  }
  return graph_ != nullptr;
}

void FrameDeinterlacer::Drop() {
  graph_.reset();
  format_ = AV_PIX_FMT_NONE;
}

FrameDeinterlacer::Outcome FrameDeinterlacer::Deinterlace(AVFrame& frame) {
  if (!Prepare(frame)) return Outcome::kFailed;
  if (!output_) output_.reset(av_frame_alloc());
  // One picture in, the same picture out: a filter that kept it would fail here.
  if (!output_ || av_buffersrc_add_frame_flags(source_, &frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0 ||
      av_buffersink_get_frame(sink_, output_.get()) < 0) {
    Drop();
    return Outcome::kFailed;
  }
  // The filter's picture takes the frame's place with every property of the frame, so no
  // picture is copied.
  if (av_frame_copy_props(output_.get(), &frame) < 0) {
    av_frame_unref(output_.get());
    return Outcome::kFailed;
  }
  av_frame_unref(&frame);
  av_frame_move_ref(&frame, output_.get());
  return Outcome::kDeinterlaced;
}

}  // namespace korvex::engine
