// DV pictures have two shapes only: each frame carries a flag for 16:9, else it is 4:3, and the
// shape of its pixels follows from the frame's size, as the library's DV profiles give it (and
// its decoder reports it).
#pragma once

#include <cstdint>  // before the libraries' headers, which need its constant macros

extern "C" {
#include <libavutil/rational.h>
}

namespace korvex::engine {

// True when a picture shown at `aspect` (width / height) is nearer 16:9 than 4:3, by ratio.
bool NearerWideThanNarrow(double aspect);

// The pixel shape of a DV frame of `width` x `height` shown wide (16:9) or not (4:3); 0/1 when
// no DV profile has that size.
AVRational DvPixelShape(int width, int height, bool wide);

}  // namespace korvex::engine
