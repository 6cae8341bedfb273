// Deinterlaces decoded pictures one at a time, for the "deinterlace" setting. The filter is
// libpostproc's deinterlacer run through libavfilter ("pp=fd"): it keeps every second line and
// rebuilds the lines between from their neighbours with a (-1 4 2 4 -1)/8 vertical filter. It
// reads the picture alone, so every picture comes back at once, before the next is decoded;
// the temporal deinterlacers (yadif, bwdif, w3fdif) and estdif hold pictures back.
#pragma once

#include <cstdint>  // before the libraries' headers, which need its constant macros

extern "C" {
#include <libavutil/frame.h>
}

#include "engine/transcoder/picture_filter.h"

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
  // Automatic format conversion is off, so a picture in a format the filter cannot take fails
  // instead of being converted.
  PictureFilter filter_{"pp=fd", false};
};

}  // namespace korvex::engine
