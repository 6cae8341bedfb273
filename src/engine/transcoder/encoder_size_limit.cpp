#include "engine/transcoder/encoder_size_limit.h"

#include <cstdint>  // before the libraries' headers, which need its constant macros

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "engine/engine_texts.h"

namespace korvex::engine {

namespace {

struct SizeLimit {
  AVCodecID codec;
  int width, height;
};

// What each encoder's headers can code: MPEG-1's 12-bit sizes, MPEG-2's 14 bits, MPEG-4 part 2's
// 13 bits, the custom sizes of H.263 (and H.263+), x264's 16384, Sorenson Spark's 16 bits.
constexpr SizeLimit kLimits[] = {
    {AV_CODEC_ID_MPEG1VIDEO, 4095, 4095}, {AV_CODEC_ID_MPEG2VIDEO, 16383, 16383},
    {AV_CODEC_ID_MPEG4, 8191, 8191},      {AV_CODEC_ID_H263, 2048, 1152},
    {AV_CODEC_ID_H263P, 2048, 1152},      {AV_CODEC_ID_H264, 16384, 16384},
    {AV_CODEC_ID_FLV1, 65535, 65535},
};

}  // namespace

std::optional<std::string> PictureSizeBeyondEncoder(const AVCodecContext& encoder,
                                                    const AVCodec& codec) {
  if (codec.type != AVMEDIA_TYPE_VIDEO) return std::nullopt;
  for (const SizeLimit& limit : kLimits) {
    if (limit.codec != codec.id) continue;
    if (encoder.width <= limit.width && encoder.height <= limit.height) return std::nullopt;
    return Format(
        "the picture size %dx%d is larger than the %s encoder takes (at most %dx%d): "
        "choose a smaller output size",
        encoder.width, encoder.height, codec.name, limit.width, limit.height);
  }
  return std::nullopt;
}

}  // namespace korvex::engine
