#include "engine/transcoder/written_duration_check.h"

#include <algorithm>
#include <climits>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace korvex::engine {

namespace {

int64_t ToMicroseconds(int64_t time, AVRational base) {
  return av_rescale_q(time, base, AV_TIME_BASE_Q);
}

// Where the stream's source ends on the file's clock, in microseconds; kNoTimestamp when the
// file does not say, or only guesses it from the bit rate.
int64_t SourceEnd(const AVFormatContext& context, const AVStream& stream) {
  const int64_t file_start = context.start_time != AV_NOPTS_VALUE ? context.start_time : 0;
  if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
    const int64_t start = stream.start_time != AV_NOPTS_VALUE
                              ? ToMicroseconds(stream.start_time, stream.time_base)
                              : file_start;
    return start + ToMicroseconds(stream.duration, stream.time_base);
  }
  if (context.duration == AV_NOPTS_VALUE || context.duration <= 0 ||
      context.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
    return kNoTimestamp;
  return file_start + context.duration;
}

// One frame of pictures or one block of samples, in microseconds, from the stream's rate.
int64_t InputStep(const AVStream& stream) {
  const AVCodecParameters& par = *stream.codecpar;
  if (par.codec_type == AVMEDIA_TYPE_AUDIO) {
    const int block = par.frame_size > 0 ? par.frame_size : 1024;
    return par.sample_rate > 0 ? av_rescale(block, AV_TIME_BASE, par.sample_rate) : 0;
  }
  const AVRational rate = stream.r_frame_rate.num > 0 ? stream.r_frame_rate : stream.avg_frame_rate;
  return rate.num > 0 ? av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q) : AV_TIME_BASE / 25;
}

// One coded frame or block of the output and the encoder's delay, in microseconds.
int64_t OutputStep(const OutputStream& ost) {
  const AVCodecContext* encoder = ost.encoder;
  if (!ost.encoding_needed || !encoder) return 0;
  if (encoder->codec_type == AVMEDIA_TYPE_AUDIO) {
    if (encoder->sample_rate <= 0) return 0;
    return av_rescale(std::max(encoder->frame_size, 1) + encoder->initial_padding, AV_TIME_BASE,
                      encoder->sample_rate);
  }
  return av_rescale_q(1, encoder->time_base, AV_TIME_BASE_Q);
}

bool LimitedByUser(const TranscoderSettings& settings) {
  return settings.file_size_limit > 0 || settings.shortest ||
         std::any_of(settings.max_frames.begin(), settings.max_frames.end(),
                     [](int limit) { return limit != INT_MAX; });
}

void CheckStream(const TranscoderState& s, const OutputStream& ost) {
  const InputStream& ist = s.input_streams[static_cast<size_t>(ost.source_index)];
  const AVMediaType kind = ist.stream->codecpar->codec_type;
  if (kind != AVMEDIA_TYPE_VIDEO && kind != AVMEDIA_TYPE_AUDIO) return;
  const InputFile& file = s.input_files[static_cast<size_t>(ist.file_index)];
  const std::string& name = s.registered_outputs[static_cast<size_t>(ost.file_index)]->name;
  const int64_t written = std::max<int64_t>(OutputTime(ost), 0);

  const int64_t source_end = SourceEnd(*file.context, *ist.stream);
  if (source_end == kNoTimestamp) {
    // The source says not how long it is: only a stream that got nothing at all fell short.
    if (ost.frame_number == 0 && written == 0)
      Fail(Format("%s: wrote no %s", name.c_str(), KindName(kind)));
    return;
  }
  int64_t expected = source_end + file.ts_offset - s.settings.start_time;
  expected = std::min(expected, s.settings.recording_time);
  if (expected <= 0) return;
  const int64_t tolerance = InputStep(*ist.stream) + OutputStep(ost);
  if (written + tolerance >= expected) return;
  Fail(Format("%s: wrote %.1f s of %s where %.1f s were expected", name.c_str(),
              static_cast<double>(written) / AV_TIME_BASE, KindName(kind),
              static_cast<double>(expected) / AV_TIME_BASE));
}

}  // namespace

void CheckWrittenDurations(const TranscoderState& s) {
  if (s.stop_requested || s.join_mode || LimitedByUser(s.settings)) return;
  for (const OutputStream& ost : s.output_streams) CheckStream(s, ost);
}

}  // namespace korvex::engine
