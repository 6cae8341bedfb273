// Pictures and sound kept together to the end. A song's cover is one still picture, and a
// video can end before its sound: the output shows the last picture until the sound ends, so
// that its pictures last as long as the file. The held picture is written as the sound
// advances, so that the muxers need not buffer the sound while it waits for pictures. A format
// that carries the sound inside every picture (DV) also gets silence where the pictures last
// longer than the sound.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include "engine/transcoder/transcoder_state.h"

namespace korvex::engine {

// True for a picture attached to the file (a song's cover art), which is no moving stream: it
// has one picture and no time of its own.
bool IsStillPicture(const AVStream& stream);

// Writes the held picture of every encoded video output that lags behind the sound of its file
// (a still picture as soon as the sound is half a second ahead, a moving video that went quiet
// after five seconds: less would take a source's own interleaving for the pictures' end), and
// silence to the sound of a DV output whose pictures went on without it for five seconds.
// `at_the_end` (every input has ended, the encoders are not flushed yet) evens out both to the
// end; a moving video is held only when the sound runs more than a tenth of a second past it.
// Joined inputs, the shortest option and stopped runs are left as they are.
void KeepPicturesWithSound(TranscoderState& state, bool at_the_end);

}  // namespace korvex::engine
