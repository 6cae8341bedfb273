// The stretch of the task's time line that decoded pictures and samples are written from: it
// begins at the input's start mark (or at the output start time) and ends where the
// recording time runs out. Decoding starts at the key frame before the mark, so what the
// decoder gives before the mark is cut off here, sound included.
#pragma once

#include <cstdint>  // before the libraries' headers, which need its constant macros

extern "C" {
#include <libavutil/frame.h>
}

#include "engine/transcoder/transcoder_state.h"

namespace korvex::engine {

struct StreamWindow {
  int64_t begin = kNoTimestamp;  // microseconds on the task's time line; kNoTimestamp: open
  int64_t end = kNoTimestamp;
};

StreamWindow WindowOf(const TranscoderState& s, const InputStream& ist);

// Cuts the decoded frame timed `ist.pts` to `ist.next_pts` down to the window: false when
// nothing of it is written. A picture is written when its middle lies inside, so that the
// output holds the pictures nearest to both ends; one that begins before the window is timed at
// its begin. A block of samples loses the samples outside, and `ist.pts` moves to its first
// kept sample.
bool CutToWindow(const StreamWindow& window, InputStream& ist, AVFrame& frame);

}  // namespace korvex::engine
