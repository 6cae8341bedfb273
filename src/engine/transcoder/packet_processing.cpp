// One packet of an input stream: decoded (or, without a packet, flushed) into pictures,
// samples or subtitles that go to every output stream fed by the stream, or copied as it is.
#include <algorithm>
#include <cmath>
#include <cstdint>  // before the libraries' headers, which need its constant macros

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
}

#include "engine/transcoder/held_pictures.h"
#include "engine/transcoder/stream_window.h"
#include "engine/transcoder/transcoder_state.h"

namespace korvex::engine {

namespace {

template <typename Sample, typename Wide>
void ScaleSamples(uint8_t* data, size_t count, int volume, Wide low, Wide high) {
  auto* samples = reinterpret_cast<Sample*>(data);
  for (size_t i = 0; i < count; ++i) {
    const Wide scaled = (static_cast<Wide>(samples[i]) * volume + 128) >> 8;
    samples[i] = static_cast<Sample>(std::clamp(scaled, low, high));
  }
}

template <typename Sample>
void ScaleFloatSamples(uint8_t* data, size_t count, int volume) {
  auto* samples = reinterpret_cast<Sample*>(data);
  const Sample factor = static_cast<Sample>(volume) / 256;
  for (size_t i = 0; i < count; ++i)
    samples[i] = std::clamp(samples[i] * factor, Sample(-1), Sample(1));
}

// The volume setting scales every sample: 256 is unchanged, 512 doubles; results beyond full
// scale are clipped. 16-bit samples s become (s × volume + 128) >> 8.
void ApplyVolume(AVFrame& frame, int volume) {
  if (av_frame_make_writable(&frame) < 0) return;
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const bool planar = av_sample_fmt_is_planar(format);
  const int channels = frame.ch_layout.nb_channels;
  const int planes = planar ? channels : 1;
  const size_t count = static_cast<size_t>(frame.nb_samples) * (planar ? 1 : channels);
  for (int p = 0; p < planes; ++p) {
    uint8_t* data = frame.extended_data[p];
    switch (av_get_packed_sample_fmt(format)) {
      case AV_SAMPLE_FMT_S16:
        ScaleSamples<int16_t, int32_t>(data, count, volume, -32768, 32767);
        break;
      case AV_SAMPLE_FMT_S32:
        ScaleSamples<int32_t, int64_t>(data, count, volume, INT32_MIN, INT32_MAX);
        break;
      case AV_SAMPLE_FMT_FLT:
        ScaleFloatSamples<float>(data, count, volume);
        break;
      case AV_SAMPLE_FMT_DBL:
        ScaleFloatSamples<double>(data, count, volume);
        break;
      case AV_SAMPLE_FMT_U8: {
        for (size_t i = 0; i < count; ++i) {
          const int centred = data[i] - 128;
          data[i] = static_cast<uint8_t>(std::clamp(((centred * volume + 128) >> 8) + 128, 0, 255));
        }
        break;
      }
      default:
        break;
    }
  }
}

void EmulateRate(const InputStream& ist) {
  const int64_t ahead = ist.pts - (av_gettime_relative() - ist.rate_emulation_start);
  if (ahead > 1000) av_usleep(static_cast<unsigned>(ahead));
}

bool AfterStart(const TranscoderState& s, int64_t time_us) {
  return s.settings.start_time == 0 || time_us >= s.settings.start_time;
}

bool AfterStart(const TranscoderState& s, const InputStream& ist) { return AfterStart(s, ist.pts); }

// The "deinterlace" setting. A failure leaves the picture as it was, and the task goes on.
void DeinterlacePicture(TranscoderState& s, InputStream& ist, AVFrame& frame) {
  if (ist.deinterlacer.Deinterlace(frame) == FrameDeinterlacer::Outcome::kFailed)
    s.Log(llError, "Deinterlacing failed.");
}

// Deinterlaces the decoded picture when asked, then hands it to the hook or the frame-hook
// modules, before it is filtered. `time_us` is the stream's time when it was decoded.
void PreprocessPicture(TranscoderState& s, InputStream& ist, AVFrame& frame, int64_t time_us,
                       int& hooked_frames) {
  ++hooked_frames;
  if (s.settings.deinterlace) DeinterlacePicture(s, ist, frame);
  if (s.callouts->PreprocessVideoFrame(frame, hooked_frames, time_us)) return;
  if (!s.hook_modules.Active()) return;
  if (av_frame_make_writable(&frame) < 0) {
    s.Log(llError, "hook buf malloc error.");
    return;
  }
  s.hook_modules.Process(frame.data, frame.linesize, static_cast<AVPixelFormat>(frame.format),
                         frame.width, frame.height, time_us);
}

// `time_us` is the stream's time when the frame was decoded; a picture that goes on to a
// receiver carries it along.
void ToEncodedOutputs(TranscoderState& s, int ist_index, AVFrame& frame, bool filtered,
                      int64_t time_us, DecodeWork& work) {
  InputStream& ist = s.input_streams[static_cast<size_t>(ist_index)];
  if (!AfterStart(s, time_us)) return;
  const bool video = ist.stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
  if (video && work.receiver) {
    if (frame.format >= 0) work.receiver->Take(frame, filtered, time_us);
    return;
  }
  for (OutputStream& ost : s.output_streams) {
    if (ost.source_index != ist_index || !ost.encoding_needed || !ost.progress_active) continue;
    if (frame.format < 0) continue;
    // A picture of the stream itself counts at its own time (`time_us`, the stream's current
    // time unless a filter held the picture back).
    const int64_t sync_time = ost.sync_index == ist_index
                                  ? time_us
                                  : s.input_streams[static_cast<size_t>(ost.sync_index)].pts;
    if (video)
      WriteVideo(s, ost, frame, filtered, sync_time);
    else
      WriteAudio(s, ost, frame);
  }
}

// Pictures leave the graph timed in microseconds. A filter that holds pictures back (a palette
// made from the whole part hands out every picture only at its end) lets them out later than
// they came in, so each picture is written at its own time, not at the input's current one.
void DrainFilterGraph(TranscoderState& s, int ist_index, int64_t time_us, DecodeWork& work) {
  InputStream& ist = s.input_streams[static_cast<size_t>(ist_index)];
  AVFrame* filtered = work.filtered;
  const AVRational sink_time_base = av_buffersink_get_time_base(ist.filters.sink);
  while (av_buffersink_get_frame(ist.filters.sink, filtered) >= 0) {
    const int64_t picture_time = filtered->pts != AV_NOPTS_VALUE
                                     ? av_rescale_q(filtered->pts, sink_time_base, AV_TIME_BASE_Q)
                                     : time_us;
    ToEncodedOutputs(s, ist_index, *filtered, true, picture_time, work);
    av_frame_unref(filtered);
  }
}

// The filter graph was configured for the size and format the stream started with, and its
// filters would write a picture of any other past their buffers: a change ends the task, as it
// does on the way without filters when no scaler can follow it.
void CheckGraphInput(const InputStream& ist, const AVFrame& frame) {
  const AVFilterLink& input = *ist.filters.source->outputs[0];
  if (frame.width == input.w && frame.height == input.h && frame.format == input.format) return;
  const char* format_name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame.format));
  Fail(Format("Input Stream #%d.%d frame size changed to %dx%d, %s", ist.file_index,
              ist.stream_index, frame.width, frame.height, format_name ? format_name : "none"));
}

void HandleVideoFrame(TranscoderState& s, int ist_index, AVFrame& frame, DecodeWork& work) {
  InputStream& ist = s.input_streams[static_cast<size_t>(ist_index)];
  // Everything after decoding counts on the turned size: a picture left lying cannot go on.
  if (ist.turner.Turn() != 0 && !ist.turner.Apply(frame))
    Fail(Format("Cannot turn the pictures of input stream #%d.%d", ist.file_index,
                ist.stream_index));
  if (work.hand_off) {
    work.hand_off->Hand(frame, ist.pts);
    return;
  }
  FinishPicture(s, ist_index, frame, ist.pts, work);
}

AVRational FrameDuration(const AVStream* stream) {
  if (stream->r_frame_rate.num > 0) return av_inv_q(stream->r_frame_rate);
  if (stream->avg_frame_rate.num > 0) return av_inv_q(stream->avg_frame_rate);
  return AVRational{1, 25};
}

// Frames carry their own times when the decoder knows them; otherwise they follow on.
void TimeDecodedFrame(InputStream& ist, const AVFrame& frame) {
  const AVStream* stream = ist.stream;
  const int64_t stamp = frame.best_effort_timestamp;
  ist.pts = stamp != AV_NOPTS_VALUE ? av_rescale_q(stamp, stream->time_base, AV_TIME_BASE_Q)
                                    : ist.next_pts;
  if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
    if (frame.sample_rate > 0)
      ist.next_pts = ist.pts + av_rescale(frame.nb_samples, AV_TIME_BASE, frame.sample_rate);
    return;
  }
  int64_t duration = frame.pkt_duration > 0
                         ? av_rescale_q(frame.pkt_duration, stream->time_base, AV_TIME_BASE_Q)
                         : av_rescale_q(1, FrameDuration(stream), AV_TIME_BASE_Q);
  duration += duration * frame.repeat_pict / 2;
  ist.next_pts = ist.pts + duration;
}

void NoteFrameInPacket(TranscoderState& s, InputStream& ist, int frames) {
  if (frames < 2) return;
  if ((s.Verbose() > 0 && !ist.multiple_frames_logged) || s.Verbose() > 1) {
    s.Log(llError, Format("Multiple frames in a packet from stream %d", ist.stream_index));
    ist.multiple_frames_logged = true;
  }
}

bool DecodeFrames(TranscoderState& s, int ist_index, const AVPacket* packet, DecodeWork& work) {
  InputStream& ist = s.input_streams[static_cast<size_t>(ist_index)];
  AVCodecContext* decoder = ist.decoder.get();
  // With frame threads a decoder reports a damaged picture when it hands back that picture,
  // which may happen while a later packet is sent or while the end of the input drains it: the
  // error belongs to that one picture, and the pictures the other threads finished still come.
  // So an error marks the packet as failed, and the frames are taken all the same.
  const int sent = avcodec_send_packet(decoder, packet);
  bool failed = sent < 0 && sent != AVERROR_EOF && sent != AVERROR(EAGAIN);
  AVFrame* frame = work.decoded;
  int frames = 0;
  // Each error comes from one picture in the decoder's hands; more in a row than it can hold
  // would mean a decoder that repeats its error.
  const int error_limit = std::max(decoder->thread_count, 1) + 16;
  int errors_in_a_row = 0;
  for (;;) {
    const int received = avcodec_receive_frame(decoder, frame);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
    if (received < 0) {
      failed = true;
      if (++errors_in_a_row < error_limit) continue;
      break;
    }
    errors_in_a_row = 0;
    // Draining at the end of the input gives every held frame at once: that is no packet
    // holding several frames.
    if (packet) NoteFrameInPacket(s, ist, ++frames);
    TimeDecodedFrame(ist, *frame);
    const StreamWindow window = WindowOf(s, ist);
    // A still picture (a song's cover) belongs to no moment: it shows from the start on.
    if (IsStillPicture(*ist.stream)) {
      const int64_t length = ist.next_pts - ist.pts;
      ist.pts = window.begin != kNoTimestamp ? window.begin : 0;
      ist.next_pts = ist.pts + length;
    }
    if (!CutToWindow(window, ist, *frame)) {
      av_frame_unref(frame);
      continue;
    }
    if (decoder->codec_type == AVMEDIA_TYPE_VIDEO) {
      HandleVideoFrame(s, ist_index, *frame, work);
    } else {
      if (s.settings.audio_volume != 256) ApplyVolume(*frame, s.settings.audio_volume);
      if (s.settings.rate_emulation) EmulateRate(ist);
      ToEncodedOutputs(s, ist_index, *frame, false, ist.pts, work);
    }
    av_frame_unref(frame);
    if (decoder->codec_type == AVMEDIA_TYPE_VIDEO && s.settings.rate_emulation) EmulateRate(ist);
  }
  if (!packet && ist.filters.graph) {
    if (work.hand_off)
      work.hand_off->HandFilterFlush(ist.pts);
    else
      FlushPictureFilters(s, ist_index, ist.pts, work);
  }
  return !failed;
}

bool DecodeSubtitle(TranscoderState& s, int ist_index, const AVPacket* packet) {
  InputStream& ist = s.input_streams[static_cast<size_t>(ist_index)];
  AVCodecContext* decoder = ist.decoder.get();
  PacketPtr empty;
  if (!packet) {
    if (!(decoder->codec->capabilities & AV_CODEC_CAP_DELAY)) return true;
    empty.reset(av_packet_alloc());
    packet = empty.get();
  }
  AVSubtitle subtitle{};
  int got = 0;
  if (avcodec_decode_subtitle2(decoder, &subtitle, &got, const_cast<AVPacket*>(packet)) < 0)
    return false;
  if (!got) return true;
  int64_t pts = kNoTimestamp;
  if (subtitle.pts != AV_NOPTS_VALUE)
    pts = subtitle.pts;
  else if (packet->pts != AV_NOPTS_VALUE)
    pts = av_rescale_q(packet->pts, ist.stream->time_base, AV_TIME_BASE_Q);
  if (AfterStart(s, ist)) {
    for (OutputStream& ost : s.output_streams) {
      if (ost.source_index == ist_index && ost.encoding_needed)
        WriteSubtitle(s, ost, subtitle, pts);
    }
  }
  avsubtitle_free(&subtitle);
  return true;
}

// Copied packets keep their data; their times move to the output minus the start time.
void CopyPacket(TranscoderState& s, int ist_index, const AVPacket& packet) {
  InputStream& ist = s.input_streams[static_cast<size_t>(ist_index)];
  if (!AfterStart(s, ist)) return;
  const AVRational base = ist.stream->time_base;
  const int64_t start = av_rescale_q(s.settings.start_time, AV_TIME_BASE_Q, base);
  for (OutputStream& ost : s.output_streams) {
    if (ost.source_index != ist_index || !ost.stream_copy || !ost.progress_active) continue;
    if (ost.frame_number == 0 && !(packet.flags & AV_PKT_FLAG_KEY) &&
        !s.settings.copy_initial_nonkeyframes)
      continue;
    PacketPtr copy(av_packet_clone(&packet));
    if (!copy) Fail("av_mallocz fail");
    if (ist.stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
      s.audio_size += copy->size;
    else if (ist.stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
      s.video_size += copy->size;
    if (copy->pts != AV_NOPTS_VALUE) copy->pts -= start;
    copy->dts =
        (packet.dts == AV_NOPTS_VALUE ? av_rescale_q(ist.pts, AV_TIME_BASE_Q, base) : packet.dts) -
        start;
    WritePacket(s, ost, *copy);
    ++ost.frame_number;
  }
}

void AdvanceCopiedStream(InputStream& ist, const AVPacket& packet) {
  const AVCodecParameters* par = ist.stream->codecpar;
  ist.pts = ist.next_pts;
  if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->sample_rate > 0 && par->frame_size > 0) {
    ist.next_pts += av_rescale(par->frame_size, AV_TIME_BASE, par->sample_rate);
  } else if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
    ist.next_pts += packet.duration > 0
                        ? av_rescale_q(packet.duration, ist.stream->time_base, AV_TIME_BASE_Q)
                        : av_rescale_q(1, FrameDuration(ist.stream), AV_TIME_BASE_Q);
  }
}

// A packet's decoding time is where the stream stands until its frames tell otherwise.
void StartPacketTime(InputStream& ist, const AVPacket* packet) {
  if (ist.next_pts == kNoTimestamp) ist.next_pts = ist.pts;
  if (packet && packet->dts != AV_NOPTS_VALUE)
    ist.next_pts = ist.pts = av_rescale_q(packet->dts, ist.stream->time_base, AV_TIME_BASE_Q);
}

}  // namespace

void FinishPicture(TranscoderState& s, int ist_index, AVFrame& frame, int64_t time_us,
                   DecodeWork& work) {
  InputStream& ist = s.input_streams[static_cast<size_t>(ist_index)];
  PreprocessPicture(s, ist, frame, time_us, *work.hooked_frames);
  if (!ist.filters.graph) {
    ToEncodedOutputs(s, ist_index, frame, false, time_us, work);
    return;
  }
  CheckGraphInput(ist, frame);
  frame.pts = time_us;
  if (av_buffersrc_add_frame_flags(ist.filters.source, &frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
    Fail("Error opening filters!");
  DrainFilterGraph(s, ist_index, time_us, work);
}

void FlushPictureFilters(TranscoderState& s, int ist_index, int64_t time_us, DecodeWork& work) {
  // The end of the input drains what the filters still hold.
  const InputStream& ist = s.input_streams[static_cast<size_t>(ist_index)];
  if (av_buffersrc_add_frame_flags(ist.filters.source, nullptr, 0) >= 0)
    DrainFilterGraph(s, ist_index, time_us, work);
}

bool DecodePictures(TranscoderState& s, int ist_index, const AVPacket* packet, DecodeWork& work) {
  StartPacketTime(s.input_streams[static_cast<size_t>(ist_index)], packet);
  return DecodeFrames(s, ist_index, packet, work);
}

void WritePicture(TranscoderState& s, int ist_index, AVFrame& picture, bool filtered,
                  int64_t time_us) {
  for (OutputStream& ost : s.output_streams) {
    if (ost.source_index != ist_index || !ost.encoding_needed || !ost.progress_active) continue;
    WriteVideo(s, ost, picture, filtered, time_us);
  }
}

void FlushEncodersOf(TranscoderState& s, int ist_index) {
  for (OutputStream& ost : s.output_streams) {
    if (ost.source_index == ist_index && ost.encoding_needed) FlushOutputStream(s, ost);
  }
}

bool ProcessPacket(TranscoderState& s, int ist_index, const AVPacket* packet, bool flush_encoders) {
  InputStream& ist = s.input_streams[static_cast<size_t>(ist_index)];
  StartPacketTime(ist, packet);

  if (ist.decoding_needed) {
    const AVMediaType kind = ist.decoder->codec_type;
    DecodeWork work{s.decoded_frame.get(), s.filtered_frame.get(), nullptr, &s.hooked_frames};
    const bool decoded = kind == AVMEDIA_TYPE_SUBTITLE ? DecodeSubtitle(s, ist_index, packet)
                                                       : DecodeFrames(s, ist_index, packet, work);
    if (!decoded) return false;
  } else if (packet) {
    AdvanceCopiedStream(ist, *packet);
  }
  if (packet) {
    if (!ist.decoding_needed) CopyPacket(s, ist_index, *packet);
    return true;
  }
  ist.flushed = true;
  if (flush_encoders) FlushEncodersOf(s, ist_index);
  return true;
}

int64_t OutputTime(const OutputStream& ost) {
  if (ost.encoding_needed && ost.encoder)
    return av_rescale_q(ost.sync_opts, ost.encoder->time_base, AV_TIME_BASE_Q);
  return ost.written_time_us;
}

}  // namespace korvex::engine
