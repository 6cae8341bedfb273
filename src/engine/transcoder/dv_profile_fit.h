// DV frames exist only in the sizes, rates and samplings of its profiles: NTSC's 720x480 is
// 4:1:1 at 30000/1001 frames a second, PAL's 720x576 4:2:0 at 25. What the options ask for
// (the source's sampling, a rate written "29.97") is fitted to the profile of the picture size
// the encoder finally gets, which with a filter text is known only once the graph is configured.
#pragma once

#include <cstdint>  // before the libraries' headers, which need its constant macros

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace korvex::engine {

// For a DV encoder: a pixel format without a profile at the encoder's size is replaced by the
// sampling of that size's consumer profile (4:2:0 for 576 lines, 4:1:1 for 480, 4:2:2 for the
// high-definition sizes), and the encoder takes the frame rate of the profile. True when the
// pixel format changed. A size that no profile has is left for the encoder to refuse.
bool FitDvProfile(AVCodecContext* encoder, const AVCodec* codec);

}  // namespace korvex::engine
