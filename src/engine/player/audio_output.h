// The sound of an open file: the sound device, the device callback that decodes the audio
// stream's packets and plays them (converted to signed 16-bit, at the player's volume, silent
// when muted), the audio clock that paces the pictures, and the sample ring the waveform is
// drawn from for files without pictures.
#pragma once

#include "engine/player/playback_context.h"

namespace korvex::engine {

class AudioOutput {
 public:
  // `context.audio` holds the opened decoder and its stream.
  explicit AudioOutput(PlaybackContext& context);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the device for the decoder's rate and channels; false after logging
  // "SDL_OpenAudio() failed: " and the library's text.
  bool OpenDevice();
  // Lets the device play (the audio queue has been started).
  void Start();
  // Stops and closes the device and frees the sample converter; the caller aborted the queue.
  void Close();

  // Seconds: the time at the end of the decoded buffer minus what the device has not taken.
  double Clock() const;

  // Draws the waveform of the sound being heard over the whole picture; while paused the
  // previous start in the sample ring is reused.
  void DrawWaveform(SurfacePicture& picture);
};

}  // namespace korvex::engine
