// The largest pictures that the video encoders of the formats take. An encoder asked for a
// larger one refuses to open with an error that names no size; the limit lets the failure say
// which size was asked for and which is the most the encoder takes.
#pragma once

#include <optional>
#include <string>

struct AVCodec;
struct AVCodecContext;

namespace korvex::engine {

// For a video encoder context whose picture is larger than `codec` takes, the reason to give:
// the size asked for, the encoder and its limit. nullopt when the size is within the limit or
// the encoder has no known limit.
std::optional<std::string> PictureSizeBeyondEncoder(const AVCodecContext& encoder,
                                                    const AVCodec& codec);

}  // namespace korvex::engine
