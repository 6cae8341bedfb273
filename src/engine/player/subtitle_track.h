// The subtitle stream of an open file: a decode thread that turns packets into bitmap
// subtitles with Y, U, V palettes, a queue of up to 4 of them, their expiry as pictures are
// shown, and their blending into the picture about to be shown.
#pragma once

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "engine/player/playback_context.h"

namespace korvex::engine {

class SubtitleTrack {
 public:
  // `context.subtitle` holds the opened decoder and its stream.
  explicit SubtitleTrack(PlaybackContext& context);
  ~SubtitleTrack();  // stops the thread
  SubtitleTrack(const SubtitleTrack&) = delete;
  SubtitleTrack& operator=(const SubtitleTrack&) = delete;

  // Starts the decode thread; the subtitle packet queue has been started.
  void Start();
  // Aborts the packet queue, sets the flush flag, wakes the queue and waits for the thread.
  // Safe to call more than once.
  void Stop();

  // The refresh's expiry at the time of the picture being shown.
  void Expire(double current_picture_time);
  // Blends the head subtitle into `overlay` (locked by the caller) once `picture_time` has
  // reached its start.
  void BlendInto(Overlay& overlay, double picture_time);

  // Subtitles decoded and not yet expired.
  int Queued() const;

 private:
  static constexpr int kSlots = 4;

  // One decoded subtitle; its rectangles are freed when it is cleared or destroyed.
  struct Slot {
    Slot() = default;
    ~Slot() { Clear(); }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    void Clear();

    AVSubtitle subtitle{};
    double time = 0;  // seconds; the display times are relative to it
  };

  void Run();
  // Decodes `packet` into the write slot and queues it when it is a bitmap subtitle.
  void Decode(AVPacket& packet);
  void PopHeadLocked();
  void DropQueuedLocked();

  PlaybackContext& context_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // The queued slots (from read_index_, count_ of them) are guarded by mutex_; the write slot
  // is the decode thread's own until it is queued.
  std::array<Slot, kSlots> slots_;
  int read_index_ = 0;            // guarded by mutex_
  int write_index_ = 0;           // guarded by mutex_; always read_index_ + count_, modulo kSlots
  int count_ = 0;                 // guarded by mutex_
  bool flush_requested_ = false;  // guarded by mutex_
  std::thread thread_;
};

}  // namespace korvex::engine
