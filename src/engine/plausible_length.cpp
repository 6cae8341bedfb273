#include "engine/plausible_length.h"

#include <algorithm>

namespace korvex::engine {

namespace {

// Bytes a second of a stream whose every sample takes the same room, 0 for any other stream.
int64_t FixedByteRate(const AVStream& stream) {
  const AVCodecParameters& par = *stream.codecpar;
  if (par.codec_type != AVMEDIA_TYPE_AUDIO) return 0;
  const int bits = av_get_bits_per_sample(par.codec_id);
  if (bits <= 0 || par.sample_rate <= 0 || par.ch_layout.nb_channels <= 0) return 0;
  return int64_t{bits} * par.ch_layout.nb_channels * par.sample_rate / 8;
}

// The file's size in bytes; 0 when it is not known.
int64_t FileSize(const AVFormatContext& context) {
  if (!context.pb) return 0;
  return std::max<int64_t>(avio_size(context.pb), 0);
}

// Microseconds that `bytes` last at `byte_rate`.
int64_t PlayingTime(int64_t bytes, int64_t byte_rate) {
  return av_rescale(bytes, AV_TIME_BASE, byte_rate);
}

}  // namespace

int64_t PlausibleDuration(const AVFormatContext& context) {
  const int64_t announced = context.duration;
  const int64_t size = FileSize(context);
  if (announced == AV_NOPTS_VALUE || size == 0 || context.nb_streams == 0) return announced;
  int64_t slowest = 0;
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const int64_t rate = FixedByteRate(*context.streams[i]);
    if (rate == 0) return announced;
    slowest = slowest == 0 ? rate : std::min(slowest, rate);
  }
  return std::min(announced, PlayingTime(size, slowest));
}

int64_t PlausibleStreamDuration(const AVFormatContext& context, const AVStream& stream) {
  const int64_t announced = stream.duration;
  const int64_t rate = FixedByteRate(stream);
  const int64_t size = FileSize(context);
  if (announced == AV_NOPTS_VALUE || rate == 0 || size == 0) return announced;
  return std::min(announced,
                  av_rescale_q(PlayingTime(size, rate), AV_TIME_BASE_Q, stream.time_base));
}

}  // namespace korvex::engine
