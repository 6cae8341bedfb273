// The shortest correct conversion on the media libraries: demux, decode, scale into the
// encoder's picture, resample into the encoder's frames, encode, interleave and write. It is
// the floor that the transcoder's time and memory are held against.
#pragma once

#include <string>

#include "conversion_job.h"

namespace korvex::bench {

// Converts the first video and the first audio stream of `input` into `output`. Throws
// std::runtime_error naming the call that failed.
void ConvertDirectly(const std::string& input, const std::string& output,
                     const DirectSettings& settings);

}  // namespace korvex::bench
