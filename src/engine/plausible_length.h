// The length a file announces, held to what the file can hold. A stream of fixed byte rate
// (PCM sound) cannot last longer than the file's bytes take to play, whatever its header says:
// a WAV whose header announces hours where one second follows is one second long for the
// progress, the time left and the lengths shown.
#pragma once

#include <cstdint>  // before the libraries' headers, which need its constant macros

extern "C" {
#include <libavformat/avformat.h>
}

namespace korvex::engine {

// The file's duration in microseconds (AV_NOPTS_VALUE when it announces none), at most what
// its size holds when every stream has a fixed byte rate.
int64_t PlausibleDuration(const AVFormatContext& context);

// The stream's duration in its time base (AV_NOPTS_VALUE when it announces none), at most what
// the file's size holds when the stream has a fixed byte rate.
int64_t PlausibleStreamDuration(const AVFormatContext& context, const AVStream& stream);

}  // namespace korvex::engine
