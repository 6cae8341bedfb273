#include "engine/transcoder/written_duration_check.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/parseutils.h>
}

#include "engine/transcoder/held_pictures.h"

namespace korvex::engine {

namespace {

int64_t ToMicroseconds(int64_t time, AVRational base) {
  return av_rescale_q(time, base, AV_TIME_BASE_Q);
}

// Where the stream ends on the file's clock, in microseconds, by its own length: the stream's
// duration, or the end that Matroska files note in a "DURATION" tag. kNoTimestamp when neither
// is known.
int64_t OwnEnd(const AVFormatContext& context, const AVStream& stream) {
  if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
    const int64_t start = stream.start_time != AV_NOPTS_VALUE
                              ? ToMicroseconds(stream.start_time, stream.time_base)
                          : context.start_time != AV_NOPTS_VALUE ? context.start_time
                                                                 : 0;
    return start + ToMicroseconds(stream.duration, stream.time_base);
  }
  const AVDictionaryEntry* tag = av_dict_get(stream.metadata, "DURATION", nullptr, 0);
  int64_t end = 0;
  if (tag && av_parse_time(&end, tag->value, 1) >= 0 && end > 0) return end;
  return kNoTimestamp;
}

// Where the file ends on its clock, by the length of its longest stream; kNoTimestamp when
// the file does not say, or only guesses it from the bit rate.
int64_t FileEnd(const AVFormatContext& context) {
  const int64_t length = AnnouncedDuration(context);
  if (length == kNoTimestamp) return kNoTimestamp;
  return (context.start_time != AV_NOPTS_VALUE ? context.start_time : 0) + length;
}

// What the input's length may hold that never decodes, in microseconds. Pictures: one frame,
// from the stream's rate, or the last decoded one when that lasted longer (a picture held still
// at the end of a variable-rate source). Sound: three coded blocks, for the coder's priming and
// its padding, which the length counts and the decoder drops, and the last block.
int64_t InputStep(const InputStream& ist) {
  const AVStream& stream = *ist.stream;
  const AVCodecParameters& par = *stream.codecpar;
  int64_t step = AV_TIME_BASE / 25;
  if (par.codec_type == AVMEDIA_TYPE_AUDIO) {
    const int block = par.frame_size > 0 ? par.frame_size : 1024;
    step = par.sample_rate > 0 ? av_rescale(3 * block, AV_TIME_BASE, par.sample_rate) : 0;
  } else {
    const AVRational rate =
        stream.r_frame_rate.num > 0 ? stream.r_frame_rate : stream.avg_frame_rate;
    if (rate.num > 0) step = av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q);
  }
  if (ist.next_pts != kNoTimestamp) step = std::max(step, ist.next_pts - ist.pts);
  return step;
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

// What one output stream reached against what its source promised, both in microseconds of
// the output.
struct StreamReach {
  const OutputStream* ost = nullptr;
  AVMediaType kind = AVMEDIA_TYPE_UNKNOWN;
  int64_t written = 0;
  int64_t expected = 0;
  int64_t tolerance = 0;
  bool Short() const { return written + tolerance < expected; }
};

// The source's end moved onto the output's time line and cut by the recording time.
int64_t ExpectedEnd(const TranscoderState& s, const InputFile& file, int64_t source_end) {
  return std::min(source_end + file.ts_offset - s.settings.start_time, s.settings.recording_time);
}

const std::string& FileName(const TranscoderState& s, const OutputStream& ost) {
  return s.registered_outputs[static_cast<size_t>(ost.file_index)]->name;
}

[[noreturn]] void FailShort(const TranscoderState& s, const StreamReach& reach) {
  Fail(Format("%s: wrote %.1f s of %s where %.1f s were expected", FileName(s, *reach.ost).c_str(),
              static_cast<double>(reach.written) / AV_TIME_BASE, KindName(reach.kind),
              static_cast<double>(reach.expected) / AV_TIME_BASE));
}

// True when the stream's packets end more than `step` before `source_end`.
bool ReadEndBefore(const InputStream& ist, int64_t source_end, int64_t step) {
  return ist.read_end == kNoTimestamp || ist.read_end + step < source_end;
}

void WarnBrokenOff(const TranscoderState& s, const InputFile& file, const InputStream& ist,
                   int64_t source_end) {
  const double read =
      ist.read_end == kNoTimestamp ? 0.0 : static_cast<double>(ist.read_end) / AV_TIME_BASE;
  s.Log(llWarning, Format("%s: the file breaks off at %.1f s of the %.1f s it announces; what "
                          "it holds was converted",
                          file.context->url, read, static_cast<double>(source_end) / AV_TIME_BASE));
}

// A file whose clock went back or leapt (clips joined byte by byte) announces its length on a
// clock that no longer maps onto the task's time line: the stream must reach the end of what
// was read of it, where its packets were placed.
void CheckAgainstPlacedEnd(const TranscoderState& s, const InputStream& ist, StreamReach& reach) {
  if (ist.placed_end == kNoTimestamp) return;
  reach.expected = std::min(ist.placed_end - s.settings.start_time, s.settings.recording_time);
  if (reach.expected <= 0) return;
  if (reach.Short()) FailShort(s, reach);
}

// A still picture (a song's cover) is shown as long as the sound beside it goes on: it must
// reach the end of the sound written into its file, whatever length the source announces (an
// MP3's length counts its coder's padding, which no decoder gives).
void CheckAgainstSound(const TranscoderState& s, StreamReach& reach) {
  for (const OutputStream& other : s.output_streams) {
    if (other.file_index != reach.ost->file_index) continue;
    const InputStream& source = s.input_streams[static_cast<size_t>(other.source_index)];
    if (source.stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    const int64_t sound = std::max<int64_t>(OutputTime(other), 0);
    if (sound <= reach.expected) continue;
    reach.expected = sound;
    reach.tolerance = OutputStep(*reach.ost) + OutputStep(other);
  }
  if (reach.Short()) FailShort(s, reach);
}

}  // namespace

void CheckWrittenDurations(const TranscoderState& s) {
  if (s.stop_requested || s.join_mode || LimitedByUser(s.settings)) return;
  // Streams whose source has no length of its own: only the furthest of each input file must
  // reach the file's end, since a file's length is that of its longest stream.
  std::map<int, StreamReach> furthest_by_file;
  std::set<int> broken_off_files;
  for (const OutputStream& ost : s.output_streams) {
    const InputStream& ist = s.input_streams[static_cast<size_t>(ost.source_index)];
    StreamReach reach{&ost, ist.stream->codecpar->codec_type};
    if (reach.kind != AVMEDIA_TYPE_VIDEO && reach.kind != AVMEDIA_TYPE_AUDIO) continue;
    const InputFile& file = s.input_files[static_cast<size_t>(ist.file_index)];
    reach.written = std::max<int64_t>(OutputTime(ost), 0);
    reach.tolerance = InputStep(ist) + OutputStep(ost);
    if (file.clock_jumped) {
      CheckAgainstPlacedEnd(s, ist, reach);
      continue;
    }
    if (IsStillPicture(*ist.stream)) {
      CheckAgainstSound(s, reach);
      continue;
    }
    const int64_t own_end = OwnEnd(*file.context, *ist.stream);
    const int64_t file_end = FileEnd(*file.context);
    int64_t source_end = own_end != kNoTimestamp ? own_end : file_end;
    if (source_end != kNoTimestamp && file.eof_reached &&
        ReadEndBefore(ist, source_end, InputStep(ist))) {
      // The source breaks off before the length it announces (a cut download, a camera that
      // lost power): what it holds was converted, and that is all it can give.
      if (broken_off_files.insert(ist.file_index).second) WarnBrokenOff(s, file, ist, source_end);
      if (ist.read_end == kNoTimestamp) continue;  // nothing of this stream is left in the file
      source_end = ist.read_end;
    }
    if (source_end != kNoTimestamp) {
      reach.expected = ExpectedEnd(s, file, source_end);
      if (reach.expected <= 0) continue;  // the stream ends before the output starts
    }
    // Whatever the source's length, a stream that got nothing at all fell short.
    if (ost.frame_number == 0 && reach.written == 0)
      Fail(Format("%s: wrote no %s", FileName(s, ost).c_str(), KindName(reach.kind)));
    if (own_end != kNoTimestamp) {
      if (reach.Short()) FailShort(s, reach);
    } else if (file_end != kNoTimestamp) {
      StreamReach& furthest = furthest_by_file[ist.file_index];
      if (!furthest.ost || reach.written + reach.tolerance > furthest.written + furthest.tolerance)
        furthest = reach;
    }
  }
  for (const auto& [file_index, reach] : furthest_by_file) {
    if (reach.Short()) FailShort(s, reach);
  }
}

}  // namespace korvex::engine
