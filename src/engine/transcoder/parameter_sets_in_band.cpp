/*
 * Appends "dump_extra", set to key frames, to an H.264 chain bound for the "mov" muxer, at most
 * once.
 */
#include "engine/transcoder/parameter_sets_in_band.h"

#include <cstring>

namespace korvex::engine {

void KeepParameterSetsInBand(const AVOutputFormat& format, AVCodecID codec,
                             std::vector<BitstreamFilterEntry>& chain) {
  if (codec != AV_CODEC_ID_H264 || std::strcmp(format.name, "mov") != 0) return;
  for (const BitstreamFilterEntry& entry : chain) {
    // Any existing "dump_extra" entry, whatever its options, leaves the chain unchanged.
    if (entry.name == "dump_extra") return;
  }
  chain.push_back({"dump_extra", "freq=keyframe"});
}

}  // namespace korvex::engine
