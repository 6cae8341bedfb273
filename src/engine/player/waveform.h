// The waveform shown for a file without pictures: a ring of the last samples played, and the
// drawing of a stretch of it, one column per sample frame and one band per channel.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/player/video_surface.h"

namespace korvex::engine {

// The most recent samples handed to the sound device: signed 16-bit, channels interleaved,
// overwritten from the oldest when full.
class SampleRing {
 public:
  static constexpr int kSamples = 131072;

  SampleRing() : samples_(kSamples, 0) {}

  void Append(const int16_t* samples, int count);
  // The sample at `index` taken modulo the ring's size (negative indexes count back).
  int16_t At(int index) const { return samples_[Wrap(index)]; }
  // Where the next sample goes.
  int WriteIndex() const { return write_index_; }

  static int Wrap(int index) { return ((index % kSamples) + kSamples) % kSamples; }

 private:
  std::vector<int16_t> samples_;
  int write_index_ = 0;
};

// The index the wave of `width` columns starts at: `delay_frames` sample frames before the
// ring's write index (at least `width`), then moved back, within 1000 samples, to the falling
// zero crossing of the first channel, so that a steady tone stands still from one drawing to
// the next.
int WaveStart(const SampleRing& ring, int delay_frames, int channels, int width);

// Fills `picture` (its width and height set) black and draws the samples from `start` on: the
// height is split evenly between the channels, each column gets a white vertical line from its
// band's middle row, down for positive samples and up for negative ones, and a white row
// separates the bands.
void DrawWave(const SampleRing& ring, int start, int channels, SurfacePicture& picture);

}  // namespace korvex::engine
