// The end of a task that ran to its end: every picture and sound stream of the outputs must
// reach the time its source promised (the source stream's end after the start, cut by the
// recording time). A stream that falls short (pictures that would not decode, a start past
// the end, a source that breaks off) fails the task instead of letting it pass as finished.
#pragma once

#include "engine/transcoder/transcoder_state.h"

namespace korvex::engine {

// Raises EngineException naming the output file, the stream kind and both times when a
// stream fell short by more than a frame or a block of samples (with the encoder's delay).
// Runs that a limit of the user ended early (file size, frame counts, the shortest input),
// stopped runs and joined inputs are not checked. A source that breaks off is measured by what
// it holds, with a warning saying where it ends; one whose clock went back or leapt, by what
// was read of it.
void CheckWrittenDurations(const TranscoderState& s);

}  // namespace korvex::engine
