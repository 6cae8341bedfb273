// The MOV muxer labels 10-bit H.264 of the AVC-Intra picture sizes (1920x1080, 1440x1080,
// 1280x720, 960x720 at the broadcast rates) as AVC-Intra and then stores no parameter sets:
// an AVC-Intra reader has them built in, but they are not the encoder's, so such a file has no
// decodable picture. Encoded H.264 into that muxer therefore carries its parameter sets in
// every key frame as well, through the "dump_extra" bitstream filter; in an ordinary "avc1"
// track they are a few dozen bytes per key frame.
#pragma once

#include <cstdint>  // before the libraries' headers, which need its constant macros

extern "C" {
#include <libavformat/avformat.h>
}

#include <vector>

#include "engine/options/transcoder_settings.h"

namespace korvex::engine {

// Adds the filter to an encoded stream's chain when `format` and `codec` need it.
void KeepParameterSetsInBand(const AVOutputFormat& format, AVCodecID codec,
                             std::vector<BitstreamFilterEntry>& chain);

}  // namespace korvex::engine
