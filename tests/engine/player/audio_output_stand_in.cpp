// Lets the player's tests link a playback context while the sound output is built beside them:
// a weak destructor that the real one in audio_output.cpp replaces as soon as it is linked in.
// Delete this file when audio_output.cpp joins korvex_player.
#include "engine/player/audio_output.h"

namespace korvex::engine {

__attribute__((weak)) AudioOutput::~AudioOutput() = default;

}  // namespace korvex::engine
