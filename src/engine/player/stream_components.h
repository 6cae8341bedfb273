// Opening and closing one chosen stream of an open file: its decoder, its packet queue, and the
// thread or device that consumes it (video decode thread, sound device, subtitle thread).
#pragma once

#include "engine/player/playback_context.h"

namespace korvex::engine {

// Opens stream `index` of the context's input; a stream that cannot be opened is left out
// (logged) and the file plays with the others. False when it was left out.
bool OpenStreamComponent(PlaybackContext& context, int index);

// Closes the audio, video or subtitle stream when it is open. The sound output object stays
// until the context is freed: a picture's timing may still read its clock.
void CloseStreamComponent(PlaybackContext& context, AVMediaType kind);

}  // namespace korvex::engine
