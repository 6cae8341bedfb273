#include "engine/player/video_decoder.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "engine/player/audio_output.h"
#include "engine/transcoder/frame_turner.h"

namespace korvex::engine {

namespace {

constexpr double kSyncThreshold = 0.01;    // seconds
constexpr double kNoSyncThreshold = 10.0;  // seconds
constexpr double kSeekSlack = 0.001;       // seconds

// State of the decode thread alone.
class VideoDecoder {
 public:
  explicit VideoDecoder(PlaybackContext& context)
      : context_(context),
        turner_(context.turn),
        frame_(av_frame_alloc()),
        packet_(av_packet_alloc()) {}

  void Run();

 private:
  // 1: a picture in frame_; 0: none this time; -1: the queue was aborted.
  int GetPicture();
  void AfterFlush();
  // `pts`: seconds, or none when the picture carries no time.
  bool QueuePicture(std::optional<double> pts, int64_t pos);
  bool WaitForWriteSlot(PictureSlot*& slot);
  void CopyIntoOverlay(Overlay& overlay);
  double FrameDuration() const;
  // The picture's time in seconds, from its own time stamp or its packet's.
  std::optional<double> PictureTime(AVRational time_base) const;
  // Whether the picture lies before the latest seek's target: then it is held, not shown.
  bool BeforeSeekTarget(std::optional<double> time);

  PlaybackContext& context_;
  FrameTurner turner_;
  FramePtr frame_;
  PacketPtr packet_;
  ScalerContextPtr scaler_;
  int64_t last_pts_seen_ = AV_NOPTS_VALUE, last_dts_seen_ = AV_NOPTS_VALUE;
  int pts_faults_ = 0, dts_faults_ = 0;
  int64_t packet_dts_ = AV_NOPTS_VALUE;  // of the latest packet handed to the decoder
  bool draining_ = false;                // the decoder was handed the end-of-input drain
  // After a seek: pictures before `start_` (seconds) are decoded but not shown; the latest of
  // them is held, to be shown when the input ends before any picture reaches the target.
  double start_ = -1;
  FramePtr held_;
};

void VideoDecoder::AfterFlush() {
  avcodec_flush_buffers(context_.video.decoder.get());
  PictureQueue& queue = context_.pictures;
  {
    std::unique_lock lock(queue.mutex);
    for (PictureSlot& slot : queue.slots) slot.target_time = 0;
    queue.changed.wait(lock, [&] { return queue.count == 0 || context_.video.queue.Aborted(); });
  }
  context_.current_picture_pos = -1;
  pts_faults_ = dts_faults_ = 0;
  last_pts_seen_ = last_dts_seen_ = AV_NOPTS_VALUE;
  context_.last_picture_time = -1;
  context_.last_frame_delay = 0;
  context_.frame_timer = NowSeconds();
  context_.skip_ratio = 1.0f;
  context_.skip_counter = 0;
  context_.flushed_since_seek = true;
  draining_ = false;
  start_ = context_.seek_start;
  held_.reset();
}

int VideoDecoder::GetPicture() {
  AVCodecContext* decoder = context_.video.decoder.get();
  for (;;) {
    // Pictures still inside the decoder come first.
    const int received = avcodec_receive_frame(decoder, frame_.get());
    if (received == 0) {
      if (frame_->pkt_dts != AV_NOPTS_VALUE) {
        if (last_dts_seen_ != AV_NOPTS_VALUE && frame_->pkt_dts <= last_dts_seen_) ++dts_faults_;
        last_dts_seen_ = frame_->pkt_dts;
      }
      if (frame_->pts != AV_NOPTS_VALUE) {
        if (last_pts_seen_ != AV_NOPTS_VALUE && frame_->pts <= last_pts_seen_) ++pts_faults_;
        last_pts_seen_ = frame_->pts;
      }
      context_.skip_counter += 1;
      const float ratio = context_.skip_ratio;
      if (context_.skip_counter >= ratio) {
        context_.skip_counter -= std::max(1.0f, ratio);
        return 1;
      }
      ++context_.pictures_dropped_decoding;
      av_frame_unref(frame_.get());
      continue;
    }
    // The decoder wants input, or has given out everything after the drain.
    av_packet_unref(packet_.get());
    if (context_.video.queue.Get(*packet_, true) < 0) return -1;
    if (IsFlushPacket(*packet_)) {
      AfterFlush();
      return 0;
    }
    if (packet_->data == nullptr) {
      // The end-of-input drain, repeated while the input stays at its end: the first one
      // lets the decoder give out what it holds; a later one finds nothing left to show.
      if (!draining_) {
        draining_ = true;
        avcodec_send_packet(decoder, nullptr);
        continue;
      }
      if (held_) {
        // The target lies past the last picture: the last one is the one to show.
        av_frame_move_ref(frame_.get(), held_.get());
        held_.reset();
        start_ = -1;
        return 1;
      }
      if (!context_.end_reported) context_.host.UpdatePosition(context_);
      return 0;
    }
    if (draining_) continue;  // only a flush ends the drain
    packet_dts_ = packet_->dts;
    avcodec_send_packet(decoder, packet_.get());
  }
}

double VideoDecoder::FrameDuration() const {
  const AVRational rate = av_guess_frame_rate(context_.input.get(), context_.video.stream, nullptr);
  return rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 25;
}

bool VideoDecoder::WaitForWriteSlot(PictureSlot*& slot) {
  PictureQueue& queue = context_.pictures;
  std::unique_lock lock(queue.mutex);
  if (queue.count >= PictureQueue::kSlots && !context_.refresh_pending)
    context_.skip_ratio = std::max(0.95f, context_.skip_ratio * 0.95f);
  queue.changed.wait(
      lock, [&] { return queue.count < PictureQueue::kSlots || context_.video.queue.Aborted(); });
  if (context_.video.queue.Aborted()) return false;
  slot = &queue.slots[queue.write_index];
  if (!slot->overlay || slot->width != frame_->width || slot->height != frame_->height) {
    slot->allocated = false;
    slot->wanted_width = frame_->width;
    slot->wanted_height = frame_->height;
    context_.host.PostEvent(PlaybackEvent::kAllocate);
    queue.changed.wait(lock, [&] { return slot->allocated || context_.video.queue.Aborted(); });
    if (context_.video.queue.Aborted()) return false;
  }
  return true;
}

void VideoDecoder::CopyIntoOverlay(Overlay& overlay) {
  const AVFrame& picture = *frame_;
  std::array<uint8_t*, 4> planes = overlay.Planes();
  std::array<int, 4> pitches = overlay.Pitches();
  if (picture.format == AV_PIX_FMT_YUV420P || picture.format == AV_PIX_FMT_YUVJ420P) {
    av_image_copy(planes.data(), pitches.data(), const_cast<const uint8_t**>(picture.data),
                  picture.linesize, AV_PIX_FMT_YUV420P, picture.width, picture.height);
    return;
  }
  scaler_.reset(sws_getCachedContext(
      scaler_.release(), picture.width, picture.height, static_cast<AVPixelFormat>(picture.format),
      picture.width, picture.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (scaler_)
    sws_scale(scaler_.get(), picture.data, picture.linesize, 0, picture.height, planes.data(),
              pitches.data());
}

bool VideoDecoder::QueuePicture(std::optional<double> time, int64_t pos) {
  // A picture without a time takes the video clock's. (A time of 0 is a real time: the first
  // picture after a seek to the start has it.)
  const double pts = time ? *time : context_.video_clock.load();
  context_.video_clock = pts;
  context_.video_clock = context_.video_clock + FrameDuration() * (1 + frame_->repeat_pict * 0.5);

  PictureSlot* slot = nullptr;
  if (!WaitForWriteSlot(slot)) return false;
  {
    std::lock_guard overlay_lock(slot->overlay->Lock());
    slot->picture.reset(av_frame_clone(frame_.get()));
    slot->sample_aspect = frame_->sample_aspect_ratio;
    slot->subtitles_blended = false;
    slot->pts = pts;
    slot->pos = pos;
    CopyIntoOverlay(*slot->overlay);
    context_.host.HookPicture(context_, *slot->overlay, pts);
  }
  PictureQueue& queue = context_.pictures;
  const double target = DisplayTarget(context_, pts);
  std::lock_guard lock(queue.mutex);
  queue.write_index = (queue.write_index + 1) % PictureQueue::kSlots;
  slot->target_time = target;
  ++queue.count;
  return true;
}

std::optional<double> VideoDecoder::PictureTime(AVRational time_base) const {
  if (frame_->pts != AV_NOPTS_VALUE && (packet_dts_ == AV_NOPTS_VALUE || pts_faults_ < dts_faults_))
    return frame_->pts * av_q2d(time_base);
  if (frame_->pkt_dts != AV_NOPTS_VALUE) return frame_->pkt_dts * av_q2d(time_base);
  return std::nullopt;
}

bool VideoDecoder::BeforeSeekTarget(std::optional<double> time) {
  if (start_ < 0) return false;
  // A millisecond of slack, for times that went through microseconds and back.
  if (!time || *time >= start_ - kSeekSlack) {
    start_ = -1;
    held_.reset();
    return false;
  }
  if (!held_) held_.reset(av_frame_alloc());
  av_frame_unref(held_.get());
  av_frame_move_ref(held_.get(), frame_.get());
  return true;
}

void VideoDecoder::Run() {
  const AVRational time_base = context_.video.stream->time_base;
  while (true) {
    while (context_.paused && !context_.abort_request &&
           (!context_.decode_while_paused || context_.seek_request) &&
           context_.paused_open_countdown == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int got = GetPicture();
    if (got < 0) return;
    if (got == 0) continue;
    const std::optional<double> time = PictureTime(time_base);
    if (BeforeSeekTarget(time)) continue;
    if (context_.seek_display_pending && context_.flushed_since_seek) {
      context_.seek_display_pending = false;
      context_.decode_while_paused = false;
    }
    // The container's pixel shape before the picture's own, as the probe and the converter
    // take it (a MOV "pasp" box or Matroska's display size may be all that says it).
    const AVRational stated = context_.video.stream->sample_aspect_ratio;
    if (stated.num > 0 && stated.den > 0) frame_->sample_aspect_ratio = stated;
    if (context_.turn != 0 && !turner_.Apply(*frame_)) {
      av_frame_unref(frame_.get());
      continue;
    }
    const bool queued = QueuePicture(time, frame_->pkt_pos);
    av_frame_unref(frame_.get());
    if (!queued) return;
    context_.end_reported = false;
    // Only a picture from after the seek's flush ends the seek: one decoded before it and
    // queued late would let a pause stop the decoder before the sought picture is shown.
    if (context_.flushed_since_seek || !context_.signals.seek_in_progress) {
      context_.signals.picture_after_seek.Set();
      if (context_.signals.seek_in_progress && !context_.seek_request)
        context_.signals.seek_in_progress = false;
    }
    if (context_.paused_open_countdown == 1) {
      context_.paused_open_countdown = 2;
    } else if (context_.paused_open_countdown == 2) {
      context_.paused_open_countdown = 0;
      context_.host.RaiseState(psPause);
    }
    if (context_.signals.step) context_.host.TogglePause(context_);
  }
}

}  // namespace

double DisplayTarget(PlaybackContext& context, double pts) {
  double delay = pts - context.last_picture_time;
  if (context.last_picture_time < 0 || delay <= 0 || delay >= 10) {
    delay = context.last_frame_delay;
  } else {
    context.last_frame_delay = delay;
  }
  context.last_picture_time = pts;
  if (context.HasAudio() && context.audio_output) {
    // The picture's time against the sound that will be heard when it is shown as planned:
    // positive when the picture would come early.
    const double planned = context.frame_timer + delay;
    const double heard_then = context.audio_output->HeardClock() + (planned - NowSeconds());
    const double diff = pts - heard_then;
    const double threshold = std::max(kSyncThreshold, delay);
    if (std::fabs(diff) < kNoSyncThreshold) {
      if (diff <= -threshold)
        delay = 0;
      else if (diff >= threshold)
        delay = 2 * delay;
      else
        // Within the threshold the offset is taken up at once, so that pictures settle on the
        // sound instead of anywhere inside the threshold.
        delay = std::max(0.0, delay + diff);
    }
  }
  context.frame_timer = context.frame_timer + delay;
  return context.frame_timer;
}

void StartVideoDecoder(PlaybackContext& context) {
  context.video_thread = std::thread([&context] { VideoDecoder(context).Run(); });
}

}  // namespace korvex::engine
