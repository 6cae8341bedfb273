// The video decode thread of an open file: decodes the video queue's packets, drops pictures
// as the skip ratio says when display falls behind, and queues each picture with the time it
// is due, for the playback thread to show.
#pragma once

#include "engine/player/playback_context.h"

namespace korvex::engine {

void StartVideoDecoder(PlaybackContext& context);

// The wall-clock time a picture of time `pts` (seconds) is due, by the previous picture's
// timing and, with sound, by how far the video clock is from the audio clock. Advances the
// frame timer. Video decode thread only.
double DisplayTarget(PlaybackContext& context, double pts);

}  // namespace korvex::engine
