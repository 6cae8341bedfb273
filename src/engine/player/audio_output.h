// The sound of an open file: the sound device, the device callback that decodes the audio
// stream's packets and plays them (converted to signed 16-bit, at the player's volume, silent
// when muted), the audio clock that paces the pictures, and the sample ring the waveform is
// drawn from for files without pictures.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include "engine/library_objects.h"
#include "engine/player/playback_context.h"
#include "engine/player/waveform.h"

struct SwrContext;

namespace korvex::engine {

class AudioOutput {
 public:
  // Every decoded buffer holds at most this many bytes of converted samples.
  static constexpr int kBufferBytes = 288000;
  // The silence played while no packet is queued, a buffer at a time.
  static constexpr int kSilenceBytes = 1024;
  // Sample frames per device block asked for.
  static constexpr int kBlockFrames = 1024;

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
  // Seconds: the time of the sound being heard now. The device plays the block it took last
  // over that block's length from the callback, so this runs on smoothly between callbacks
  // one block behind Clock(); pictures are kept in step with it.
  double HeardClock() const;
  // Bytes per device block, as the device granted them; 0 before the device is open.
  int BlockBytes() const { return block_bytes_; }

  // Draws the waveform of the sound being heard over the whole picture; while paused the
  // previous start in the sample ring is reused.
  void DrawWaveform(SurfacePicture& picture);

 private:
  struct ConverterDeleter {
    void operator()(SwrContext* converter) const;
  };
  using ConverterPtr = std::unique_ptr<SwrContext, ConverterDeleter>;

  // The device callback: fills `block` of `length` bytes.
  static void Callback(void* self, uint8_t* block, int length);
  void Fill(uint8_t* block, int length);
  // Makes the next decoded buffer current; false when there is nothing to play now.
  bool DecodeBuffer();
  // Converts the next part of the decoded frame into the buffer; false when that gives no
  // samples. A frame larger than the buffer takes several parts.
  bool ConvertFramePart();
  // Drops the samples of frame_ before the latest seek's target: false when the whole frame
  // lies before it, else frame_offset_ and the clock start at the target.
  bool SkipToSeekStart();
  // Makes the converter fit the frame's format; false after logging why it cannot.
  bool MatchConverter(const AVFrame& frame);
  void PublishClock();

  PlaybackContext& context_;
  // Opening and closing the device against the drawing thread's use of it.
  std::mutex device_mutex_;
  uint32_t device_ = 0;  // 0: closed; guarded by device_mutex_
  // The device's format, fixed once it is open: signed 16-bit interleaved samples.
  int rate_ = 0, channels_ = 0, block_bytes_ = 0;

  // The callback's own state (the device runs one callback at a time); the drawing thread
  // reads the current buffer's size, read index and silent flag under the device's lock.
  std::vector<uint8_t> buffer_;  // the converted samples of the current buffer
  int buffer_size_ = 0, read_index_ = 0;
  bool silent_ = true;  // the current buffer is silence, not sound of the file
  FramePtr frame_;
  bool frame_pending_ = false;  // frame_ holds samples from frame_offset_ on, not converted yet
  int frame_offset_ = 0;
  // After a seek: the samples before this time (seconds) are dropped; < 0 keeps them all.
  double seek_start_ = -1;
  std::vector<const uint8_t*> frame_planes_;
  PacketPtr packet_;
  ConverterPtr converter_;
  AVSampleFormat converter_format_ = AV_SAMPLE_FMT_NONE;
  AVChannelLayout converter_layout_{};
  int converter_rate_ = 0;
  double audio_clock_ = 0;  // seconds at the end of the current buffer

  // The clock as Clock() reports it, published by the callback after every block, with the
  // time of that callback (microseconds, the library's relative clock).
  mutable std::mutex clock_mutex_;
  double played_clock_ = 0;         // guarded by clock_mutex_
  int64_t played_clock_at_us_ = 0;  // guarded by clock_mutex_

  // Under the device's lock (the callback holds it while it runs).
  SampleRing ring_;
  int64_t last_callback_us_ = 0;

  // The drawing thread's: the ring as it was copied for the last drawing, and its start.
  SampleRing drawn_ring_;
  int last_wave_start_ = 0;
};

}  // namespace korvex::engine
