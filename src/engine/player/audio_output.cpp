/*
 * Decodes the audio stream inside the sound device's callback and plays it. The callback takes
 * packets from the audio queue without waiting, converts each frame, in parts if needed, to the
 * device's signed 16-bit format, and mixes it into the block at the player's volume; it plays
 * silence when nothing is queued. OpenDevice fixes the rate, channel count and block size that the
 * conversion and both clocks depend on, and it must succeed before Start. After each block the
 * callback publishes the clock under clock_mutex_ for other threads to read. DrawWaveform copies
 * the sample ring under the device's lock, so the callback cannot change it mid-copy.
 */
#include "engine/player/audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

extern "C" {
#include <libavutil/time.h>
#include <libswresample/swresample.h>
}

#include "engine/engine_exception.h"
#include "engine/engine_logger.h"

namespace korvex::engine {

namespace {

void LogMessage(const PlaybackContext& context, TLogLevel level, const std::string& text) {
  TEngineLogger::Instance().Log(context.host.LogSender(), level, text);
}

const char* SampleFormatName(int format) {
  const char* name = av_get_sample_fmt_name(static_cast<AVSampleFormat>(format));
  return name ? name : "unknown";
}

// Holds the device's lock, which keeps the callback from running.
class DeviceLock {
 public:
  explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) { SDL_LockAudioDevice(device_); }
  ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  SDL_AudioDeviceID device_;
};

}  // namespace

void AudioOutput::ConverterDeleter::operator()(SwrContext* converter) const {
  swr_free(&converter);
}

AudioOutput::AudioOutput(PlaybackContext& context)
    : context_(context),
      buffer_(kBufferBytes),
      frame_(av_frame_alloc()),
      packet_(av_packet_alloc()) {
  // buffer_ is allocated at its full kBufferBytes here, because ConvertFramePart writes up to that
  // many bytes into it without checking its size.
  if (!frame_ || !packet_) throw EngineException("Out of memory for the sound output.");
}

AudioOutput::~AudioOutput() { Close(); }

bool AudioOutput::OpenDevice() {
  const AVCodecContext& decoder = *context_.audio.decoder;
  // The decoder was asked for at most 2 channels; one that delivers more is mixed down.
  const int channels = decoder.ch_layout.nb_channels;
  SDL_AudioSpec wanted{};
  wanted.freq = decoder.sample_rate;
  wanted.format = AUDIO_S16SYS;
  // Any count outside 1..2 asks for stereo; a 6-channel decoder gets a 2-channel device, and
  // MatchConverter mixes down to the default layout for channels_.
  wanted.channels = static_cast<Uint8>(channels >= 1 && channels <= 2 ? channels : 2);
  wanted.samples = kBlockFrames;
  wanted.callback = &AudioOutput::Callback;
  wanted.userdata = this;
  SDL_AudioSpec granted{};
  std::lock_guard lock(device_mutex_);
  // No changes allowed: the library converts to what the hardware takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &granted, 0);
  if (device_ == 0) {
    LogMessage(context_, llError, std::string("SDL_OpenAudio() failed: ") + SDL_GetError());
    return false;
  }
  // The callback does not run before Start unpauses the device, so these are set before any
  // conversion reads them. For example, 1024 frames of stereo gives a block of 4096 bytes.
  rate_ = granted.freq;
  channels_ = granted.channels;
  block_bytes_ = static_cast<int>(granted.size);
  return true;
}

void AudioOutput::Start() {
  std::lock_guard lock(device_mutex_);
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void AudioOutput::Close() {
  {
    std::lock_guard lock(device_mutex_);
    if (device_ != 0) {
      SDL_PauseAudioDevice(device_, 1);
      SDL_CloseAudioDevice(device_);  // returns once a running callback has finished
      device_ = 0;
    }
  }
  // The device is closed first, so no callback can still be using the converter or frame freed
  // below.
  converter_.reset();
  av_channel_layout_uninit(&converter_layout_);
  converter_format_ = AV_SAMPLE_FMT_NONE;
  frame_pending_ = false;
  av_frame_unref(frame_.get());
}

double AudioOutput::Clock() const {
  std::lock_guard lock(clock_mutex_);
  return played_clock_;
}

double AudioOutput::HeardClock() const {
  double clock;
  int64_t at_us;
  {
    std::lock_guard lock(clock_mutex_);
    clock = played_clock_;
    at_us = played_clock_at_us_;
  }
  if (rate_ <= 0 || channels_ <= 0) return clock;
  // One block's length in seconds: 4096 bytes, 2 channels and 48000 Hz give about 0.0213 s. Right
  // after a callback the result is Clock() minus that; it reaches Clock() when a full block has
  // passed.
  const double block = static_cast<double>(block_bytes_) / (2.0 * channels_ * rate_);
  const double since = (av_gettime_relative() - at_us) / 1e6;
  return clock - block + std::clamp(since, 0.0, block);
}

void AudioOutput::Callback(void* self, uint8_t* block, int length) {
  static_cast<AudioOutput*>(self)->Fill(block, length);
}

void AudioOutput::Fill(uint8_t* block, int length) {
  // The block must be zeroed, because SDL_MixAudioFormat adds onto what is already there.
  std::memset(block, 0, length);
  last_callback_us_ = av_gettime_relative();
  // Paused: silence, and the current buffer waits where it is.
  if (context_.paused) return;
  const int volume = std::clamp(context_.host.Volume(), 0, kFullVolume);
  const bool muted = context_.host.Muted();
  while (length > 0) {
    if (read_index_ >= buffer_size_) {
      if (context_.audio.queue.Aborted()) break;
      silent_ = !DecodeBuffer();
      // A silence buffer is never mixed and leaves audio_clock_ unchanged, so the clock stands
      // still while the queue is empty.
      if (silent_)
        buffer_size_ = kSilenceBytes;
      else if (context_.show_waveform)
        ring_.Append(reinterpret_cast<const int16_t*>(buffer_.data()), buffer_size_ / 2);
      read_index_ = 0;
    }
    const int part = std::min(length, buffer_size_ - read_index_);
    // The block is silent already: mixing adds the samples at the volume, with saturation.
    if (!silent_ && !muted)
      SDL_MixAudioFormat(block, buffer_.data() + read_index_, AUDIO_S16SYS, part, volume);
    read_index_ += part;
    block += part;
    length -= part;
  }
  PublishClock();
}

bool AudioOutput::DecodeBuffer() {
  AVCodecContext* decoder = context_.audio.decoder.get();
  for (;;) {
    // A pending frame is finished before anything new is decoded; a frame too large for the buffer
    // is converted over several calls.
    if (frame_pending_) {
      if (ConvertFramePart()) return true;
      continue;
    }
    const int received = avcodec_receive_frame(decoder, frame_.get());
    if (received == 0) {
      if (frame_->best_effort_timestamp != AV_NOPTS_VALUE)
        audio_clock_ = frame_->best_effort_timestamp * av_q2d(context_.audio.stream->time_base);
      frame_offset_ = 0;
      if (!SkipToSeekStart()) {
        av_frame_unref(frame_.get());
        continue;
      }
      frame_pending_ = MatchConverter(*frame_);
      if (!frame_pending_) av_frame_unref(frame_.get());  // dropped
      continue;
    }
    // The decoder was drained by an empty packet; flushing lets it accept packets again.
    if (received == AVERROR_EOF)
      avcodec_flush_buffers(decoder);  // drained by an empty packet: ready for the next
    else if (received != AVERROR(EAGAIN))
      LogMessage(context_, llInfo, "avcodec_decode_audio2() failed");

    // The decoder wants the next packet; the callback never waits for one.
    if (context_.audio.queue.Get(*packet_, false) != 1) return false;
    if (IsFlushPacket(*packet_)) {
      // A seek: nothing decoded before it, nor the converter's history, may play after it.
      avcodec_flush_buffers(decoder);
      // With the converter reset, MatchConverter builds a fresh one for the first frame after the
      // seek.
      converter_.reset();
      seek_start_ = context_.seek_start;
    } else if (avcodec_send_packet(decoder, packet_.get()) < 0) {
      LogMessage(context_, llInfo, "avcodec_decode_audio2() failed");
    }
    av_packet_unref(packet_.get());
  }
}

bool AudioOutput::SkipToSeekStart() {
  if (seek_start_ < 0) return true;
  const AVFrame& frame = *frame_;
  // Without a timestamp or a rate the frame cannot be placed, so it is kept and the seek target is
  // forgotten.
  if (frame.best_effort_timestamp == AV_NOPTS_VALUE || frame.sample_rate <= 0) {
    seek_start_ = -1;
    return true;
  }
  const double start = frame.best_effort_timestamp * av_q2d(context_.audio.stream->time_base);
  // The count of samples before the target. With target 10.0 s, frame start 9.95 s and 48000 Hz,
  // this gives 2400; a 1024-sample frame is dropped whole and the target stays. A negative count
  // keeps the whole frame and clears the target.
  const auto before = static_cast<int64_t>(std::llround((seek_start_ - start) * frame.sample_rate));
  if (before >= frame.nb_samples) return false;
  seek_start_ = -1;
  if (before > 0) {
    frame_offset_ = static_cast<int>(before);
    audio_clock_ = start + static_cast<double>(before) / frame.sample_rate;
  }
  return true;
}

bool AudioOutput::ConvertFramePart() {
  const AVFrame& frame = *frame_;
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const bool planar = av_sample_fmt_is_planar(format);
  const int channels = frame.ch_layout.nb_channels;
  // The byte stride per sample within one plane: 4 for planar float and also for packed 16-bit
  // stereo.
  const int step = av_get_bytes_per_sample(format) * (planar ? 1 : channels);
  frame_planes_.resize(planar ? channels : 1);
  for (size_t plane = 0; plane < frame_planes_.size(); ++plane)
    frame_planes_[plane] = frame.extended_data[plane] + static_cast<size_t>(frame_offset_) * step;

  // As much input as the buffer takes once converted, so that the converter keeps nothing back.
  const int capacity = kBufferBytes / (2 * channels_);
  // With stereo, capacity is 288000/4 = 72000 output frames; at 44100 Hz input to 48000 Hz output
  // this gives 66150 input frames. The loop below halves the count while the converter's delayed
  // samples would overflow.
  const int64_t fitting = std::max<int64_t>(1, int64_t{capacity} * frame.sample_rate / rate_);
  int count = static_cast<int>(std::min<int64_t>(frame.nb_samples - frame_offset_, fitting));
  while (count > 1 && swr_get_out_samples(converter_.get(), count) > capacity) count /= 2;
  uint8_t* output = buffer_.data();
  const int converted =
      swr_convert(converter_.get(), &output, capacity, frame_planes_.data(), count);
  frame_offset_ += count;
  if (converted < 0 || frame_offset_ >= frame.nb_samples) {
    frame_pending_ = false;
    av_frame_unref(frame_.get());
  }
  if (converted < 0) {
    LogMessage(context_, llError, "av_audio_convert() failed");
    return false;
  }
  // The converter may buffer everything it took; the caller then loops, and frame_pending_ stays
  // true if samples remain.
  if (converted == 0) return false;
  buffer_size_ = converted * 2 * channels_;
  audio_clock_ += static_cast<double>(converted) / rate_;
  return true;
}

bool AudioOutput::MatchConverter(const AVFrame& frame) {
  AVChannelLayout layout{};
  // A layout without named channels is taken as the usual one for its channel count.
  if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
  else if (av_channel_layout_copy(&layout, &frame.ch_layout) < 0)
    return false;
  if (converter_ && frame.format == converter_format_ && frame.sample_rate == converter_rate_ &&
      av_channel_layout_compare(&layout, &converter_layout_) == 0) {
    av_channel_layout_uninit(&layout);
    return true;
  }
  converter_.reset();
  av_channel_layout_uninit(&converter_layout_);
  converter_layout_ = layout;  // takes over what `layout` owns
  converter_format_ = static_cast<AVSampleFormat>(frame.format);
  converter_rate_ = frame.sample_rate;

  AVChannelLayout device_layout{};
  av_channel_layout_default(&device_layout, channels_);
  SwrContext* made = nullptr;
  if (swr_alloc_set_opts2(&made, &device_layout, AV_SAMPLE_FMT_S16, rate_, &converter_layout_,
                          converter_format_, converter_rate_, 0, nullptr) == 0)
    converter_.reset(made);
  // On failure converter_ stays null, so the next frame rebuilds it even when its format matches;
  // this frame is dropped.
  if (!converter_ || swr_init(converter_.get()) < 0) {
    converter_.reset();
    LogMessage(context_, llError,
               std::string("Cannot convert ") + SampleFormatName(frame.format) +
                   " sample format to " + SampleFormatName(AV_SAMPLE_FMT_S16) + " sample format");
    return false;
  }
  return true;
}

void AudioOutput::PublishClock() {
  const int waiting = silent_ ? 0 : buffer_size_ - read_index_;
  std::lock_guard lock(clock_mutex_);
  // This subtracts the bytes not yet handed to the device: 9600 waiting bytes at stereo 48000 Hz
  // put the clock 0.05 s before audio_clock_.
  played_clock_ = audio_clock_ - static_cast<double>(waiting) / (2.0 * channels_ * rate_);
  played_clock_at_us_ = last_callback_us_;
}

void AudioOutput::DrawWaveform(SurfacePicture& picture) {
  int waiting_bytes = 0;
  int64_t last_callback_us = 0;
  {
    std::lock_guard lock(device_mutex_);
    // With the device closed, nothing remains to draw, so the picture is drawn black.
    if (device_ == 0) {
      DrawWave(drawn_ring_, 0, 0, picture);  // black
      return;
    }
    // Taken while device_mutex_ is held, so Close cannot close the device while it is locked.
    DeviceLock device_lock(device_);
    drawn_ring_ = ring_;
    waiting_bytes = silent_ ? 0 : buffer_size_ - read_index_;
    last_callback_us = last_callback_us_;
  }
  if (!context_.paused) {
    // The frames still to be heard: what the device has not taken, less what it has played
    // since it last asked, plus a margin of two widths.
    const int64_t played = (av_gettime_relative() - last_callback_us) * rate_ / 1000000;
    // For example, 9600 waiting bytes in stereo are 2400 frames; with 10 ms at 48000 Hz giving 480
    // played frames and a 320-pixel width, the delay is 2400 - 480 + 640 = 2560 frames.
    const int64_t delay = waiting_bytes / (2 * channels_) - played + 2 * picture.width;
    last_wave_start_ = WaveStart(drawn_ring_, static_cast<int>(std::max<int64_t>(delay, 0)),
                                 channels_, picture.width);
  }
  DrawWave(drawn_ring_, last_wave_start_, channels_, picture);
}

}  // namespace korvex::engine
