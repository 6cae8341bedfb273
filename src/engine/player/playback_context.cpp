/*
 * Builds one file's playback state from the player's host, signals, settings and surface, and
 * supplies the steady wall clock that the pipeline's timing reads.
 */
#include "engine/player/playback_context.h"

#include <chrono>

#include "engine/player/audio_output.h"
#include "engine/player/subtitle_track.h"

namespace korvex::engine {

PlaybackContext::PlaybackContext(PlaybackHost& host, PlayerSignals& signals,
                                 const PlaybackSettings& settings, VideoSurface* surface,
                                 std::string file_name)
    : host(host),
      signals(signals),
      settings(settings),
      surface(surface),
      file_name(std::move(file_name)) {}

PlaybackContext::~PlaybackContext() = default;

// Returns seconds since the steady clock's epoch, so only differences mean anything; frame_timer
// and picture target times must all come from this clock.
double NowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace korvex::engine
