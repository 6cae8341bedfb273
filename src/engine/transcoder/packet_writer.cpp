// Coded packets to the muxer: received from the encoder with their statistics, passed through
// the stream's bitstream filters and written interleaved.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/engine_texts.h"
#include "engine/transcoder/transcoder_state.h"

namespace korvex::engine {

namespace {

// The encoder's quantiser and per-plane errors, from the statistics it attaches to a packet.
void NoteQuality(OutputStream& ost, const AVPacket& packet, int& picture_type) {
  size_t size = 0;
  const uint8_t* stats = av_packet_get_side_data(&packet, AV_PKT_DATA_QUALITY_STATS, &size);
  picture_type = AV_PICTURE_TYPE_NONE;
  if (!stats || size < 5) return;
  int32_t quality = 0;
  std::memcpy(&quality, stats, sizeof quality);
  ost.last_quality = static_cast<float>(quality) / FF_QP2LAMBDA;
  picture_type = stats[4];
  const int errors = size >= 6 ? stats[5] : 0;
  for (int i = 0; i < errors && i < 3 && size >= 8 + 8 * static_cast<size_t>(i + 1); ++i) {
    int64_t error = 0;
    std::memcpy(&error, stats + 8 + 8 * i, sizeof error);
    ost.psnr_error[static_cast<size_t>(i)] += static_cast<double>(error);
  }
  const int q = static_cast<int>(std::lrint(ost.last_quality));
  if (q >= 0 && q < 32) ++ost.qp_histogram[static_cast<size_t>(q)];
}

// The muxer's own refusal ends the task.
void Mux(OutputFile& file, AVPacket& packet, bool interleaved) {
  const int written = interleaved ? av_interleaved_write_frame(file.context.get(), &packet)
                                  : av_write_frame(file.context.get(), &packet);
  if (written < 0) Fail(WriteErrorText(file.name, written));
}

// Where the packet starts or ends, in microseconds; kNoTimestamp when it is not timed.
int64_t PacketTime(const OutputFile& file, const AVPacket& packet, bool end) {
  const int64_t time = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
  if (time == AV_NOPTS_VALUE) return kNoTimestamp;
  return av_rescale_q(time + (end ? std::max<int64_t>(packet.duration, 0) : 0),
                      file.context->streams[packet.stream_index]->time_base, AV_TIME_BASE_Q);
}
int64_t PacketStart(const OutputFile& file, const AVPacket& packet) {
  return PacketTime(file, packet, false);
}
int64_t PacketEnd(const OutputFile& file, const AVPacket& packet) {
  return PacketTime(file, packet, true);
}

int64_t OrZero(int64_t time) { return time == kNoTimestamp ? 0 : time; }

// A DV muxer builds each frame from a picture and the sound that lasts as long, in the order
// they come, and keeps about a second of sound waiting for its picture: a picture must come
// after its sound, and sound that starts more than half a second after the pictures waits.
constexpr int64_t kSoundLead = AV_TIME_BASE / 2;

bool SoundWaits(const OutputFile& file, const AVPacket& sound) {
  const int64_t start = PacketStart(file, sound);
  return start != kNoTimestamp && start > OrZero(file.pictures_end_us) + kSoundLead;
}

bool PictureWaits(const OutputFile& file, const AVPacket& picture) {
  const int64_t end = PacketEnd(file, picture);
  return end != kNoTimestamp && end > OrZero(file.sound_end_us);
}

void DeliverPicture(OutputFile& file) {
  AVPacket& picture = *file.waiting_pictures.front();
  const int64_t end = PacketEnd(file, picture);
  Mux(file, picture, false);
  file.pictures_end_us = std::max(file.pictures_end_us, end);
  file.waiting_pictures.pop_front();
}

void DeliverSound(OutputFile& file) {
  AVPacket& sound = *file.waiting_sound.front();
  const int64_t end = PacketEnd(file, sound);
  Mux(file, sound, false);
  file.sound_end_us = std::max(file.sound_end_us, end);
  file.waiting_sound.pop_front();
}

void WriteToMuxer(TranscoderState& s, OutputStream& ost, AVPacket& packet, AVRational base) {
  av_packet_rescale_ts(&packet, base, ost.stream->time_base);
  packet.stream_index = ost.stream_index;
  const int64_t stamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
  if (stamp != AV_NOPTS_VALUE)
    ost.written_time_us =
        av_rescale_q(stamp + packet.duration, ost.stream->time_base, AV_TIME_BASE_Q);
  OutputFile& file = *s.registered_outputs[static_cast<size_t>(ost.file_index)];
  if (!file.pairs_sound_with_pictures) {
    Mux(file, packet, true);
    return;
  }
  PacketPtr waiting(av_packet_alloc());
  if (!waiting) Fail("av_mallocz fail");
  av_packet_move_ref(waiting.get(), &packet);
  const bool sound = ost.stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
  (sound ? file.waiting_sound : file.waiting_pictures).push_back(std::move(waiting));
  DeliverPairedPackets(file, false);
}

void FilterFailure(TranscoderState& s, const OutputStream& ost, const AVBSFContext* filter,
                   int error) {
  const std::string text =
      Format("%s failed for stream %d, codec %s", filter->filter->name, ost.stream_index,
             ost.stream_copy ? "copy" : avcodec_get_name(ost.stream->codecpar->codec_id)) +
      ErrorDescription(error);
  if (s.settings.exit_on_error) Fail(text);
  s.Log(llError, text);
}

// Passes the packet through filters [first, end) and writes what comes out.
void Filter(TranscoderState& s, OutputStream& ost, size_t first, AVPacket& packet,
            AVRational base) {
  if (first == ost.bitstream_filters.size()) {
    WriteToMuxer(s, ost, packet, base);
    return;
  }
  AVBSFContext* filter = ost.bitstream_filters[first].get();
  const int sent = av_bsf_send_packet(filter, &packet);
  if (sent < 0) {
    av_packet_unref(&packet);
    FilterFailure(s, ost, filter, sent);
    return;
  }
  PacketPtr out(av_packet_alloc());
  if (!out) Fail("av_mallocz fail");
  for (;;) {
    const int received = av_bsf_receive_packet(filter, out.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
    if (received < 0) {
      FilterFailure(s, ost, filter, received);
      break;
    }
    Filter(s, ost, first + 1, *out, filter->time_base_out);
    av_packet_unref(out.get());
  }
}

// Audio coders put their priming first and time it before 0. Containers that store negative
// times cut it off on playback; the others would move every stream later to make room, which
// breaks the steady frame sequence of AVI and DV. For those the sound starts at 0, priming
// included, as it will also play.
void TimeAfterPriming(const TranscoderState& s, const OutputStream& ost, AVPacket& packet) {
  const AVCodecContext* encoder = ost.encoder;
  if (encoder->initial_padding <= 0) return;
  const AVFormatContext* muxer =
      s.registered_outputs[static_cast<size_t>(ost.file_index)]->context.get();
  if (muxer->oformat->flags & AVFMT_TS_NEGATIVE) return;
  const int64_t priming = av_rescale_q(encoder->initial_padding,
                                       AVRational{1, encoder->sample_rate}, encoder->time_base);
  if (packet.pts != AV_NOPTS_VALUE) packet.pts += priming;
  if (packet.dts != AV_NOPTS_VALUE) packet.dts += priming;
}

}  // namespace

void DeliverPairedPackets(OutputFile& file, bool all) {
  if (all) {
    // The end: each picture after the sound that starts before it ends.
    while (!file.waiting_sound.empty() || !file.waiting_pictures.empty()) {
      const bool sound =
          file.waiting_pictures.empty() ||
          (!file.waiting_sound.empty() && PacketStart(file, *file.waiting_sound.front()) <
                                              PacketEnd(file, *file.waiting_pictures.front()));
      sound ? DeliverSound(file) : DeliverPicture(file);
    }
    return;
  }
  for (bool moved = true; moved;) {
    moved = false;
    while (!file.waiting_sound.empty() && !SoundWaits(file, *file.waiting_sound.front())) {
      DeliverSound(file);
      moved = true;
    }
    while (!file.waiting_pictures.empty() && !PictureWaits(file, *file.waiting_pictures.front())) {
      DeliverPicture(file);
      moved = true;
    }
  }
}

void WritePacket(TranscoderState& s, OutputStream& ost, AVPacket& packet) {
  Filter(s, ost, 0, packet, ost.packet_time_base);
}

int DrainEncoder(TranscoderState& s, OutputStream& ost, const AVFrame* previewed) {
  AVCodecContext* encoder = ost.encoder;
  const bool video = encoder->codec_type == AVMEDIA_TYPE_VIDEO;
  AVPacket* packet = s.encoded_packet.get();
  int written = 0;
  for (;;) {
    const int received = avcodec_receive_packet(encoder, packet);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
    if (received < 0) Fail(video ? "Video encoding failed" : "Audio encoding failed");
    int picture_type = AV_PICTURE_TYPE_NONE;
    if (video) {
      // A coded picture lasts one frame of the encoder's rate unless the encoder says more;
      // muxers that lay out packets by their end times need it.
      if (packet->duration <= 0) packet->duration = 1;
      NoteQuality(ost, *packet, picture_type);
      s.video_size += packet->size;
      if (previewed && s.callouts->PreviewOn())
        s.callouts->PreviewFrame(*previewed, s.hooked_frames,
                                 av_rescale_q(packet->pts, encoder->time_base, AV_TIME_BASE_Q));
      if (!s.settings.vstats_filename.empty()) WriteVideoStats(s, ost, packet->size, picture_type);
    } else {
      s.audio_size += packet->size;
      TimeAfterPriming(s, ost, *packet);
    }
    if (ost.pass_log && encoder->stats_out) std::fputs(encoder->stats_out, ost.pass_log.get());
    WritePacket(s, ost, *packet);
    av_packet_unref(packet);
    ++written;
  }
  return written;
}

}  // namespace korvex::engine
