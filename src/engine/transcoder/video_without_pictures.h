// Video streams that cannot give a picture: a stream that holds no frame, or whose frames lie
// past the end of a cut file, leaves its pixel format (and sometimes its size) unknown, and
// nothing can be scaled, filtered or encoded from it. The transcoder leaves such streams out
// and converts what else the input holds.
#pragma once

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavformat/avformat.h>
}

#include <string>

namespace korvex::engine {

// True when the video stream's frame size and pixel format are known.
bool GivesPictures(const AVCodecParameters& video);

// True when some video stream of `input` cannot give pictures.
bool HasVideoWithoutPictures(const AVFormatContext& input);

// The warning logged for a video stream left out: "Stream #1.0 holds no pictures ...".
std::string VideoWithoutPicturesText(int file_index, int stream_index);

// Added to the refusal of an output that is left without any stream for that reason.
inline constexpr const char* kNothingBesidesVideoWithoutPictures =
    ": the input's video holds no pictures (no frame, or an unknown pixel format or size), and "
    "it has nothing else to convert";

struct TranscoderState;
struct InputStream;

// The first video stream of the task's first `files` inputs whose codec no decoder knows (an
// AVI whose FourCC names a codec nobody ships), or null. Its pictures can never be converted:
// an output that asks for pictures refuses such a source instead of leaving its video out.
const InputStream* FindVideoWithoutDecoder(const TranscoderState& s, size_t files);

// "Input stream #0.0 (video): no decoder knows its codec (FourCC KVX9), so its pictures cannot
// be converted".
std::string VideoWithoutDecoderText(const InputStream& video);

// Ends a run that wrote no picture, sound or subtitle after leaving out a video stream without
// pictures (the rest of the input, a cut file's sound for instance, held nothing either):
// "Nothing was converted" and the reason. A stopped run is left as it is.
void RequireSomethingBesidesVideoWithoutPictures(const TranscoderState& s);

}  // namespace korvex::engine
