// Why a DV file cannot be written with the streams it was given. The DV muxer takes only what
// DV tape holds and refuses anything else with a bare "incorrect codec parameters"; this says
// what DV requires and what the conversion would have put into it.
#pragma once

#include <cstdint>  // before the libraries' headers, which need its constant macros
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace korvex::engine {

// For an output in the DV container: the requirements, then the first stream that breaks them
// ("... the source gives no pictures", "... the sound has 6 channels at 44100 Hz"). Empty for
// any other container.
std::string DvRefusalText(const AVFormatContext& muxer);

// For a DV encoder given pictures of a size no DV profile has: the requirements and that size.
// Empty for any other encoder or size.
std::string DvPictureRefusalText(const AVCodecContext& encoder);

}  // namespace korvex::engine
