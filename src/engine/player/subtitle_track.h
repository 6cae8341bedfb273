// The subtitle stream of an open file: a decode thread that turns packets into bitmap
// subtitles with Y, U, V palettes, a queue of up to 4 of them, their expiry as pictures are
// shown, and their blending into the picture about to be shown.
#pragma once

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
  void Stop();

  // The refresh's expiry at the time of the picture being shown.
  void Expire(double current_picture_time);
  // Blends the head subtitle into `overlay` (locked by the caller) once `picture_time` has
  // reached its start.
  void BlendInto(Overlay& overlay, double picture_time);
};

}  // namespace korvex::engine
