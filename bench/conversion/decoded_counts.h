// What a converted file decodes to: the number of video frames and of audio samples, so that
// two conversions of the same job can be shown to have made the same thing.
#pragma once

#include <cstdint>
#include <string>

namespace korvex::bench {

struct DecodedCounts {
  int video_frames = 0;
  int64_t audio_samples = 0;  // per channel
};

// Decodes every packet of the first video and the first audio stream (when there is one). Throws
// std::runtime_error when the file does not open or a packet does not decode.
DecodedCounts CountDecoded(const std::string& path);

}  // namespace korvex::bench
