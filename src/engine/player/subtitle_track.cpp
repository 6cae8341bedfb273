/*
 * Holds the decoded bitmap subtitles of the subtitle stream in a ring of four slots, shared by the
 * decode thread and the picture refresh. The decode thread waits for a free slot, decodes into the
 * write slot outside the lock and only then queues it. The refresh calls Expire, which pops the
 * head once it has ended or the next subtitle has started, and calls BlendInto, which draws the
 * head. A seek's flush packet empties the ring at once, while Stop's flush request empties it at
 * the next Expire. Each pop wakes a decode thread that is waiting for room.
 */
#include "engine/player/subtitle_track.h"

#include <chrono>

#include "engine/engine_logger.h"
#include "engine/engine_texts.h"
#include "engine/player/subtitle_blend.h"

namespace korvex::engine {

namespace {
// How often a paused decode thread looks whether it may go on.
constexpr std::chrono::milliseconds kPausePoll{10};
// AVSubtitle::format of bitmap subtitles.
constexpr uint16_t kBitmapFormat = 0;
}  // namespace

// The reset leaves an empty subtitle, so the slot can be decoded into again and cleared again by
// the destructor.
void SubtitleTrack::Slot::Clear() {
  avsubtitle_free(&subtitle);
  subtitle = AVSubtitle{};
  time = 0;
}

SubtitleTrack::SubtitleTrack(PlaybackContext& context) : context_(context) {}

SubtitleTrack::~SubtitleTrack() { Stop(); }

void SubtitleTrack::Start() {
  // The thread uses `this`, so the track must outlive it; the destructor's Stop joins it.
  thread_ = std::thread([this] { Run(); });
}

void SubtitleTrack::Stop() {
  // Aborting the queue ends the thread's Get and makes its slot-wait predicate true, so the join
  // below cannot hang.
  context_.subtitle.queue.Abort();
  {
    std::lock_guard lock(mutex_);
    flush_requested_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SubtitleTrack::Expire(double current_picture_time) {
  std::lock_guard lock(mutex_);
  // After Stop, the next refresh empties the ring and skips expiry for that call.
  if (flush_requested_) {
    DropQueuedLocked();
    flush_requested_ = false;
    return;
  }
  if (count_ == 0) return;
  const Slot& head = slots_[read_index_];
  // Display times are milliseconds relative to the slot's time. For example, time 12.0 with
  // end_display_time 2500 has ended once the picture is past 14.5 s.
  const bool ended = current_picture_time > head.time + head.subtitle.end_display_time / 1000.0;
  bool superseded = false;
  if (count_ > 1) {
    const Slot& next = slots_[(read_index_ + 1) % kSlots];
    superseded = current_picture_time > next.time + next.subtitle.start_display_time / 1000.0;
  }
  // At most one subtitle is popped per call, so a backlog drains over several refreshes.
  if (ended || superseded) PopHeadLocked();
}

void SubtitleTrack::BlendInto(Overlay& overlay, double picture_time) {
  std::lock_guard lock(mutex_);
  if (count_ == 0) return;
  const Slot& head = slots_[read_index_];
  // Only bitmap rectangles are blended; others are skipped.
  if (picture_time < head.time + head.subtitle.start_display_time / 1000.0) return;
  for (unsigned i = 0; i < head.subtitle.num_rects; ++i) {
    const AVSubtitleRect& rect = *head.subtitle.rects[i];
    if (rect.type == SUBTITLE_BITMAP) BlendRect(rect, overlay);
  }
}

int SubtitleTrack::Queued() const {
  std::lock_guard lock(mutex_);
  return count_;
}

void SubtitleTrack::Run() {
  PacketQueue& queue = context_.subtitle.queue;
  // One packet is reused for every Get and unreferenced at the end of each pass.
  PacketPtr packet(av_packet_alloc());
  if (!packet) {
    TEngineLogger::Instance().Log(context_.host.LogSender(), llError,
                                  "Subtitles: out of memory, subtitles are not shown.");
    return;
  }
  for (;;) {
    // While paused, decoding waits unless decode_while_paused is set, polling every 10 ms. An
    // abort or a queue abort ends the wait so that Stop can join.
    while (context_.paused && !context_.abort_request && !context_.decode_while_paused &&
           !queue.Aborted()) {
      std::this_thread::sleep_for(kPausePoll);
    }
    // A negative result means the queue was aborted, and the thread ends.
    if (queue.Get(*packet, true) < 0) return;
    if (IsFlushPacket(*packet)) {
      // A seek cut the stream: what was decoded before it belongs to the old position.
      avcodec_flush_buffers(context_.subtitle.decoder.get());
      std::lock_guard lock(mutex_);
      DropQueuedLocked();
    } else {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return count_ < kSlots || queue.Aborted(); });
        // The predicate can be true with a full ring only on abort; returning then avoids
        // overwriting the head.
        if (count_ == kSlots) return;  // aborted with a full queue: no slot to write
      }
      Decode(*packet);
    }
    av_packet_unref(packet.get());
  }
}

void SubtitleTrack::Decode(AVPacket& packet) {
  // Only the index is read under the lock. The write slot lies outside the queued range while
  // count_ is below kSlots; for example, read index 1 and count 2 give write index 3.
  int write_index = 0;
  {
    std::lock_guard lock(mutex_);
    write_index = write_index_;
  }
  Slot& slot = slots_[write_index];
  int got_subtitle = 0;
  const int result = avcodec_decode_subtitle2(context_.subtitle.decoder.get(), &slot.subtitle,
                                              &got_subtitle, &packet);
  // A packet that fails to decode leaves the slot cleared and unqueued, and decoding goes on with
  // the next one.
  if (result < 0) {
    slot.Clear();
    TEngineLogger::Instance().LogFormat(context_.host.LogSender(), llInfo,
                                        "Subtitle decoding failed: %s",
                                        ErrorDescription(result).c_str());
    return;
  }
  if (!got_subtitle) return;
  // Text subtitles are freed and dropped; only bitmap ones are queued.
  if (slot.subtitle.format != kBitmapFormat) {
    slot.Clear();
    return;
  }
  // For example, pts 90000 in a 1/90000 time base gives 1.0 s; a packet with no pts gives 0.
  slot.time =
      packet.pts == AV_NOPTS_VALUE ? 0 : packet.pts * av_q2d(context_.subtitle.stream->time_base);
  for (unsigned i = 0; i < slot.subtitle.num_rects; ++i) {
    AVSubtitleRect& rect = *slot.subtitle.rects[i];
    if (rect.type == SUBTITLE_BITMAP) ConvertPaletteToYuv(rect);
  }
  // Advancing under the lock hands the finished slot to the refresh.
  std::lock_guard lock(mutex_);
  write_index_ = (write_index_ + 1) % kSlots;
  ++count_;
}

void SubtitleTrack::PopHeadLocked() {
  // Frees the rectangles, and the notify wakes a decode thread that is waiting for a free slot.
  slots_[read_index_].Clear();
  read_index_ = (read_index_ + 1) % kSlots;
  --count_;
  changed_.notify_all();
}

void SubtitleTrack::DropQueuedLocked() {
  while (count_ > 0) PopHeadLocked();
}

}  // namespace korvex::engine
