// The player's public value types: play states, seek flags and the back-end choices.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace korvex::engine {

enum TPlayState : int { psPlay, psPause, psResume, psStep, psStop, psEnd };

enum TSeekFlag : int { sfBackward, sfByte, sfAny, sfFrame };

// A set of seek flags; flag i is bit i of the demuxer's seek flags (backward 1, byte 2, any 4,
// frame 8).
class TSeekFlags {
 public:
  constexpr TSeekFlags() = default;
  constexpr TSeekFlags(std::initializer_list<TSeekFlag> flags) {
    for (TSeekFlag flag : flags) bits_ |= 1 << flag;
  }
  constexpr bool Contains(TSeekFlag flag) const { return (bits_ >> flag) & 1; }
  constexpr int LibraryFlags() const { return bits_; }

 private:
  int bits_ = 0;
};

// The audio back end: the system's choice, or one of two named ones (PulseAudio, ALSA here).
enum TAudioDriver : int { adDefault, adDirectSound, adWaveOut };
// Kept for the stored settings; pictures always go to the player's VideoSurface.
enum TVideoDriver : int { vdDefault, vdDirectDraw, vdGDI };

// Counts of the open file's pictures since it was opened.
struct TPlaybackStatistics {
  int64_t shown = 0;          // handed to the surface as they came due
  int64_t dropped_late = 0;   // not shown: their successor was already due, or after a seek
  int64_t dropped_decoding = 0;  // not even queued: decoding dropped them to catch up
};

// 0 (silence) .. 128 (samples unchanged).
using TAudioVolume = int;
inline constexpr TAudioVolume kFullVolume = 128;

}  // namespace korvex::engine
