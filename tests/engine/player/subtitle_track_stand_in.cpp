// Lets the player's tests link a playback context while the subtitle track is built beside
// them: a weak destructor that the real one in subtitle_track.cpp replaces as soon as it is
// linked in. Delete this file when subtitle_track.cpp joins korvex_player.
#include "engine/player/subtitle_track.h"

namespace korvex::engine {

__attribute__((weak)) SubtitleTrack::~SubtitleTrack() = default;

}  // namespace korvex::engine
