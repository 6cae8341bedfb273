// The owner of a libavfilter graph: freeing the graph frees every filter in it.
#pragma once

#include <cstdint>  // before the libraries' headers, which need its constant macros

extern "C" {
#include <libavfilter/avfilter.h>
}

#include <memory>

namespace korvex::engine {

struct FilterGraphDeleter {
  void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;

}  // namespace korvex::engine
