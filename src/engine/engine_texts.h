// Small texts the engine shares: library error codes, times, stream kinds and codec names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/error.h>
}

namespace korvex::engine {

// The engine's own error codes, tags in the libraries' manner: a local input that is neither a
// regular file nor a block device, and could keep a read waiting for ever.
inline constexpr int kErrorFifoInput = FFERRTAG('K', 'X', 'F', 'I');
inline constexpr int kErrorSocketInput = FFERRTAG('K', 'X', 'S', 'O');
inline constexpr int kErrorDeviceInput = FFERRTAG('K', 'X', 'C', 'D');

// The description of a media-library error code ("No such file or directory", ...): the
// engine's own wording where it has one, else the system's for an errno number, else the
// libraries' for their tags, else "Error number %d occurred".
std::string ErrorDescription(int code);
// printf-style text.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// file name + ": " + the description.
std::string ErrorText(std::string_view file_name, int code);
// The description + " while writing " + file name, for a failure of an output already open.
std::string WriteErrorText(std::string_view file_name, int code);

// Microseconds as "hh:mm:ss.mmm" with hours not wrapped at 24; "N/A" for kNoTimestamp.
std::string DurationText(int64_t microseconds);

// "Video", "Audio", "Data", "Subtitle", "Attachment" or "Unknown" for a stream kind number.
const char* StreamKindName(int kind);

// The registered decoder's (or encoder's) name with its long name, "name(long name)"; without
// one the codec's own name, else its four-character tag.
std::string CodecNameText(AVCodecID id, uint32_t codec_tag, bool encoder);

}  // namespace korvex::engine
