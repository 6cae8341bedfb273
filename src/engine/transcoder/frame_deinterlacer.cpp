// The deinterlacing graph: "buffer" → "pp=fd" → "buffersink".
#include "engine/transcoder/frame_deinterlacer.h"

namespace korvex::engine {

namespace {

// libpostproc reads outside its buffers on pictures of 16 to 31 lines; pictures that small are
// left as they are.
constexpr int kFewestLines = 32;

}  // namespace

FrameDeinterlacer::Outcome FrameDeinterlacer::Deinterlace(AVFrame& frame) {
  if (frame.height < kFewestLines || !filter_.Apply(frame)) return Outcome::kFailed;
  return Outcome::kDeinterlaced;
}

}  // namespace korvex::engine
