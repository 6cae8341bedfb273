/*
 * The ring keeps the newest samples; WaveStart picks an index some frames before its write index
 * and DrawWave paints from such an index, one column per frame. The ring is copied into in at most
 * two pieces around its end, and indexes are always wrapped, so callers may pass negative or
 * overlarge ones.
 */
#include "engine/player/waveform.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace korvex::engine {

namespace {
constexpr uint32_t kBlack = 0xff000000;
constexpr uint32_t kWhite = 0xffffffff;
// Samples searched back from the start for a zero crossing.
constexpr int kCrossingSearch = 1000;
}  // namespace

void SampleRing::Append(const int16_t* samples, int count) {
  // Only the newest kSamples can stay.
  if (count > kSamples) {
    // Surplus samples are passed over as if written, so the index ends where a full copy would
    // leave it.
    write_index_ = Wrap(write_index_ + count - kSamples);
    samples += count - kSamples;
    count = kSamples;
  }
  while (count > 0) {
    // Stops at the vector's end: with the index at 131070 and 5 samples, 2 go there and 3 to the
    // front.
    const int part = std::min(count, kSamples - write_index_);
    std::memcpy(&samples_[write_index_], samples, sizeof(int16_t) * part);
    write_index_ = Wrap(write_index_ + part);
    samples += part;
    count -= part;
  }
}

int WaveStart(const SampleRing& ring, int delay_frames, int channels, int width) {
  // Taking at least `width` frames keeps the drawn stretch behind the write index.
  const int start = ring.WriteIndex() - std::max(delay_frames, width) * channels;
  // The crossing lies between the 4th and 5th frame after the candidate; of all crossings the
  // steepest fall (largest drop over 9 frames) wins.
  int best = start;
  int best_drop = INT_MIN;
  // Stepping by whole frames keeps every candidate on the same channel as `start`.
  for (int back = 0; back < kCrossingSearch; back += channels) {
    const int i = start - back;
    const int before = ring.At(i + 4 * channels), after = ring.At(i + 5 * channels);
    const int drop = ring.At(i) - ring.At(i + 9 * channels);
    // The xor is negative when exactly one of the two samples is negative. With no crossing found,
    // `best` stays `start`.
    if (drop > best_drop && (before ^ after) < 0) {
      best_drop = drop;
      best = i;
    }
  }
  return SampleRing::Wrap(best);
}

void DrawWave(const SampleRing& ring, int start, int channels, SurfacePicture& picture) {
  const int width = picture.width, height = picture.height;
  // Cleared before the size check, so an empty size leaves no pixels.
  picture.pixels.assign(static_cast<size_t>(width) * height, kBlack);
  if (width <= 0 || height <= 0 || channels <= 0) return;
  const auto draw_column = [&](int x, int top, int length) {
    for (int y = top; y < top + length; ++y)
      picture.pixels[static_cast<size_t>(y) * width + x] = kWhite;
  };
  // Leftover rows stay black: a height of 100 with 3 channels gives bands of 33, and row 99 is
  // unused.
  const int band = height / channels;
  // Keeps lines inside their band: a band of 200 rows gives a reach of 90.
  const int reach = band * 9 / 20;  // a full-scale sample's line length
  for (int channel = 0; channel < channels; ++channel) {
    const int middle = channel * band + band / 2;
    int index = start + channel;
    for (int x = 0; x < width; ++x, index += channels) {
      // -32768 gives -reach; the division truncates toward zero.
      const int length = ring.At(index) * reach / 32768;
      if (length >= 0)
        draw_column(x, middle, length);
      else
        draw_column(x, middle + length, -length);
    }
  }
  // Drawn after the waves, so each band's top row becomes the separator.
  for (int channel = 1; channel < channels; ++channel)
    std::fill_n(picture.pixels.begin() + static_cast<ptrdiff_t>(channel) * band * width, width,
                kWhite);
}

}  // namespace korvex::engine
