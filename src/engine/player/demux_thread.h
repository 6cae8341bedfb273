// The demux thread of an open file: opens and analyses the input, chooses and opens the
// streams, then reads packets into the streams' queues within their limits, carries out seek
// requests and notices the end of the input, until the file is closed.
#pragma once

#include "engine/player/playback_context.h"

namespace korvex::engine {

// Limits of what the queues may hold before reading waits.
inline constexpr int64_t kQueuedBytesLimit = 15 * 1024 * 1024;
inline constexpr int64_t kAudioQueueBytes = 327680;
inline constexpr int kQueuedPacketsPerStream = 5;

// The thread's body. Sets `startup_status` to 1 once the file plays, or to -1 and then -2 when
// it cannot be played (the reason is then the player's last error).
void RunDemux(PlaybackContext& context);

}  // namespace korvex::engine
