#include "engine/player/audio_output.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_logger.h"
#include "engine/media_file_io.h"
#include "engine/player/waveform.h"
#include "fixtures/sample_media.h"
#include "support/temp_environment.h"
#include "test_host.h"

namespace korvex::engine {
namespace {

using fixtures::Sample;

constexpr uint32_t kBlack = 0xff000000;
constexpr uint32_t kWhite = 0xffffffff;

// The engine's log lines, gathered from whichever thread logs them.
class LogCapture {
 public:
  LogCapture() {
    TEngineLogger& logger = TEngineLogger::Instance();
    logger.SetTriggerEventInMainThread(false);
    logger.SetOnLog([this](TEngineLogger*, uint32_t, TLogLevel level, const std::string& text) {
      std::lock_guard lock(mutex_);
      lines_.push_back({level, text});
    });
  }
  ~LogCapture() {
    TEngineLogger::Instance().SetOnLog(nullptr);
    TEngineLogger::Instance().SetTriggerEventInMainThread(true);
  }
  bool Has(TLogLevel level, const std::string& text) const {
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_)
      if (line.first == level && line.second == text) return true;
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<TLogLevel, std::string>> lines_;
};

// Polls until `done` holds; a generous limit keeps a fault from hanging the run.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 20000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A stretch of sound in the first channel: sample frames from the first to the last one heard
// (louder than the codecs' noise at the start and end of a stream), its amplitude (from its
// power) and its frequency (from its rising zero crossings).
struct Sound {
  int frames = 0;
  double amplitude = 0;
  double hz = 0;
};

// The separate sounds of `samples` (interleaved), split where at least 256 quiet frames lie.
std::vector<Sound> SoundsIn(const std::vector<int16_t>& samples, int channels, int rate) {
  constexpr int kQuiet = 256, kGap = 256;
  std::vector<Sound> sounds;
  const int frames = static_cast<int>(samples.size()) / channels;
  int first = -1, last = -1, crossings = 0;
  int crossings_since_last = 0;  // count only once a louder frame follows them
  double power = 0;
  const auto close = [&] {
    if (first < 0) return;
    const int length = last - first + 1;
    sounds.push_back(
        {length, std::sqrt(2 * power / length), crossings * static_cast<double>(rate) / length});
    first = last = -1;
    crossings = crossings_since_last = 0;
    power = 0;
  };
  for (int frame = 0; frame < frames; ++frame) {
    const int value = samples[static_cast<size_t>(frame) * channels];
    if (first >= 0 && value >= 0 && samples[static_cast<size_t>(frame - 1) * channels] < 0)
      ++crossings_since_last;
    if (std::abs(value) <= kQuiet) {
      if (first >= 0 && frame - last >= kGap) close();
      continue;
    }
    if (first < 0) first = frame;
    last = frame;
    crossings += crossings_since_last;
    crossings_since_last = 0;
    power += static_cast<double>(value) * value;
  }
  close();
  return sounds;
}

// Plays through SDL's disk device, which writes every block it plays into a file.
class AudioOutputTest : public korvex::testing::TempEnvironment {
 protected:
  void SetUp() override {
    TempEnvironment::SetUp();
    if (const char* driver = std::getenv("SDL_AUDIODRIVER")) saved_driver_ = driver;
    had_driver_ = std::getenv("SDL_AUDIODRIVER") != nullptr;
    played_path_ = Root() + "/played.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", played_path_.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);  // a block a millisecond: about 20 times real time
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    // Sound started earlier by someone else would keep its own driver.
    ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
  }
  void TearDown() override {
    output_.reset();  // before the context it reads
    SDL_Quit();
    if (had_driver_)
      ::setenv("SDL_AUDIODRIVER", saved_driver_.c_str(), 1);
    else
      ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    ::unsetenv("SDL_DISKAUDIODELAY");
    TempEnvironment::TearDown();
  }

  // Opens the sample's audio stream and its decoder in the context.
  void OpenSample(Sample sample) {
    ASSERT_EQ(OpenInputContext(fixtures::SamplePath(sample), nullptr, nullptr, context_.input), 0);
    ASSERT_GE(avformat_find_stream_info(context_.input.get(), nullptr), 0);
    const int index =
        av_find_best_stream(context_.input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    ASSERT_GE(index, 0);
    OpenDecoder(context_.input->streams[index]);
  }

  void OpenDecoder(AVStream* stream) {
    StreamSlot& audio = context_.audio;
    audio.index = stream->index;
    audio.stream = stream;
    audio.decoder.reset(avcodec_alloc_context3(nullptr));
    ASSERT_GE(avcodec_parameters_to_context(audio.decoder.get(), stream->codecpar), 0);
    audio.decoder->pkt_timebase = stream->time_base;
    ASSERT_EQ(avcodec_open2(audio.decoder.get(), avcodec_find_decoder(stream->codecpar->codec_id),
                            nullptr),
              0);
    audio.queue.Start();  // the flush marker first, as the pipeline starts it
  }

  // Every audio packet of the input, in file order.
  std::vector<PacketPtr> ReadPackets() {
    std::vector<PacketPtr> packets;
    for (;;) {
      PacketPtr packet(av_packet_alloc());
      if (av_read_frame(context_.input.get(), packet.get()) < 0) break;
      if (packet->stream_index == context_.audio.index) packets.push_back(std::move(packet));
    }
    return packets;
  }

  void Queue(const std::vector<PacketPtr>& packets, size_t from = 0, size_t to = SIZE_MAX) {
    for (size_t i = from; i < std::min(to, packets.size()); ++i)
      ASSERT_TRUE(context_.audio.queue.Put(*packets[i]));
  }

  void OpenAndStart() {
    output_ = std::make_unique<AudioOutput>(context_);
    ASSERT_TRUE(output_->OpenDevice());
    output_->Start();
  }

  uintmax_t PlayedBytes() const {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(played_path_, error);
    return error ? 0 : size;
  }

  // Waits until the device has played `bytes` more (the file is written through a buffer of
  // its own, which a few blocks' margin covers).
  void WaitForPlayed(uintmax_t bytes) {
    const uintmax_t target = PlayedBytes() + bytes + 4 * output_->BlockBytes();
    ASSERT_TRUE(WaitFor([&] { return PlayedBytes() >= target; }));
  }

  // Waits until every queued packet has been taken and its sound played: the last packet
  // decodes to at most `last_bytes`.
  void WaitUntilPlayedOut(uintmax_t last_bytes = AudioOutput::kBufferBytes) {
    ASSERT_TRUE(WaitFor([&] { return context_.audio.queue.Packets() == 0; }));
    WaitForPlayed(last_bytes);
  }

  // Closes the device and returns every sample it played.
  std::vector<int16_t> CloseAndRead() {
    output_->Close();
    return ReadPlayed();
  }

  // The samples played so far.
  std::vector<int16_t> ReadPlayed() const {
    std::ifstream file(played_path_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }

  // A stream of raw samples, for packets that the test makes.
  AVStream* RawStream(AVCodecID codec, int rate, int channels) {
    if (!raw_container_) raw_container_.reset(avformat_alloc_context());
    AVStream* stream = avformat_new_stream(raw_container_.get(), nullptr);
    stream->time_base = {1, rate};
    stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    stream->codecpar->codec_id = codec;
    stream->codecpar->sample_rate = rate;
    av_channel_layout_default(&stream->codecpar->ch_layout, channels);
    return stream;
  }

  FormatContextPtr raw_container_;
  TestHost host_;
  PlayerSignals signals_;
  PlaybackContext context_{host_, signals_, PlaybackSettings{}, nullptr, "sound"};
  std::unique_ptr<AudioOutput> output_;
  std::string played_path_, saved_driver_;
  bool had_driver_ = false;
};

// One packet of interleaved samples timed 0: a 1000 Hz tone at `level` in every channel.
template <typename SampleType>
PacketPtr TonePacket(int frames, int channels, int rate, double level) {
  PacketPtr packet(av_packet_alloc());
  EXPECT_EQ(av_new_packet(packet.get(), frames * channels * sizeof(SampleType)), 0);
  packet->pts = 0;
  auto* samples = reinterpret_cast<SampleType*>(packet->data);
  for (int i = 0; i < frames; ++i)
    for (int channel = 0; channel < channels; ++channel)
      *samples++ = static_cast<SampleType>(level * std::sin(2 * M_PI * 1000 * (i + 1) / rate));
  return packet;
}

// The longest white line of a waveform's band, in either direction from its middle row.
int LongestLine(const SurfacePicture& wave, int middle) {
  int longest = 0;
  for (int x = 0; x < wave.width; ++x) {
    int down = 0, up = 0;
    while (wave.At(x, middle + down) == kWhite) ++down;
    while (wave.At(x, middle - 1 - up) == kWhite) ++up;
    longest = std::max({longest, down, up});
  }
  return longest;
}

struct PlayCase {
  Sample sample;
  int volume;
  bool muted;
};

class AudioOutputPlayTest : public AudioOutputTest,
                            public ::testing::WithParamInterface<PlayCase> {};

// Every sample format reaches the device as the file's tone at the player's volume; mute and
// volume 0 give silence while decoding and the clock go on; the clock ends at the sound's end;
// the waveform is drawn from the decoded samples, whatever the volume.
TEST_P(AudioOutputPlayTest, PlaysTheToneAtTheVolume) {
  const PlayCase& play = GetParam();
  const fixtures::SampleFacts& facts = fixtures::Facts(play.sample);
  host_.volume = play.volume;
  host_.muted = play.muted;
  context_.show_waveform = true;
  ASSERT_NO_FATAL_FAILURE(OpenSample(play.sample));
  ASSERT_NO_FATAL_FAILURE(Queue(ReadPackets()));
  ASSERT_NO_FATAL_FAILURE(OpenAndStart());
  ASSERT_NO_FATAL_FAILURE(WaitUntilPlayedOut());
  SurfacePicture wave{320, 240, {}};
  output_->DrawWaveform(wave);
  const std::vector<int16_t> played = CloseAndRead();

  const double duration = facts.duration_us / 1e6;
  EXPECT_NEAR(output_->Clock(), duration, 0.05);
  const std::vector<Sound> sounds = SoundsIn(played, facts.channels, facts.sample_rate);
  const double amplitude = fixtures::kToneAmplitude * 32767 * play.volume / kFullVolume;
  if (play.muted || play.volume == 0) {
    EXPECT_TRUE(sounds.empty());
  } else {
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NEAR(sounds[0].hz, facts.tone_hz, facts.tone_hz * 0.02);
    EXPECT_NEAR(sounds[0].amplitude, amplitude, amplitude * 0.05);
    EXPECT_NEAR(sounds[0].frames, duration * facts.sample_rate, 0.05 * facts.sample_rate);
  }
  const int band = wave.height / facts.channels;
  for (int channel = 0; channel < facts.channels; ++channel)
    EXPECT_NEAR(LongestLine(wave, channel * band + band / 2),
                fixtures::kToneAmplitude * (band * 9 / 20), 2)
        << "channel " << channel;
}

INSTANTIATE_TEST_SUITE_P(Samples, AudioOutputPlayTest,
                         ::testing::Values(PlayCase{Sample::kWavTone, kFullVolume, false},
                                           PlayCase{Sample::kWavTone, 64, false},
                                           PlayCase{Sample::kWavTone, 0, false},
                                           PlayCase{Sample::kWavTone, kFullVolume, true},
                                           PlayCase{Sample::kM4aAudioOnly, kFullVolume, false},
                                           PlayCase{Sample::kAviMpeg4Mp3, kFullVolume, false}));

// With no packet queued the device plays silence and the clock stands at what was played;
// while paused queued packets stay untouched; resumed, the sound goes on where it stopped.
TEST_F(AudioOutputTest, StarvedAndPausedPlaySilenceAndTheClockFollowsThePlayedSound) {
  ASSERT_NO_FATAL_FAILURE(OpenSample(Sample::kWavTone));
  const std::vector<PacketPtr> packets = ReadPackets();
  const size_t half = packets.size() / 2;
  ASSERT_NO_FATAL_FAILURE(Queue(packets, 0, half));
  ASSERT_NO_FATAL_FAILURE(OpenAndStart());
  ASSERT_NO_FATAL_FAILURE(WaitUntilPlayedOut());
  const double clock_at_half = output_->Clock();

  context_.paused = true;
  ASSERT_NO_FATAL_FAILURE(WaitForPlayed(0));  // a block begun before the pause is done
  ASSERT_NO_FATAL_FAILURE(Queue(packets, half));
  const int waiting = context_.audio.queue.Packets();
  ASSERT_NO_FATAL_FAILURE(WaitForPlayed(16 * output_->BlockBytes()));
  EXPECT_EQ(context_.audio.queue.Packets(), waiting);
  EXPECT_EQ(output_->Clock(), clock_at_half);

  context_.paused = false;
  ASSERT_NO_FATAL_FAILURE(WaitUntilPlayedOut());
  const std::vector<int16_t> played = CloseAndRead();
  const std::vector<Sound> sounds = SoundsIn(played, 2, 44100);
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_NEAR(clock_at_half, sounds[0].frames / 44100.0, 3 / 44100.0);
  EXPECT_NEAR(sounds[0].frames + sounds[1].frames, 44100, 3);
  EXPECT_DOUBLE_EQ(output_->Clock(), 1.0);
}

// A flush marker (a seek back to the start) restarts decoding: the sound starts again and the
// clock follows the packets after it.
TEST_F(AudioOutputTest, FlushMarkerRestartsTheSoundAndTheClock) {
  ASSERT_NO_FATAL_FAILURE(OpenSample(Sample::kWavTone));
  const std::vector<PacketPtr> packets = ReadPackets();
  const size_t half = packets.size() / 2;
  ASSERT_NO_FATAL_FAILURE(Queue(packets, 0, half));
  ASSERT_TRUE(context_.audio.queue.PutFlush());
  ASSERT_NO_FATAL_FAILURE(Queue(packets));
  ASSERT_NO_FATAL_FAILURE(OpenAndStart());
  ASSERT_NO_FATAL_FAILURE(WaitUntilPlayedOut());
  const std::vector<int16_t> played = CloseAndRead();
  // The file's time base is the sample rate: the first half ends at the next packet's time.
  const std::vector<Sound> sounds = SoundsIn(played, 2, 44100);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_NEAR(sounds[0].frames, packets[half]->pts + 44100, 2);
  EXPECT_DOUBLE_EQ(output_->Clock(), 1.0);
}

// A packet that decodes to more than one buffer holds is played in parts, every sample once.
// Paused within a part, the clock stands at what the device has taken of it.
TEST_F(AudioOutputTest, PlaysAFrameLargerThanOneBufferInPartsAndPausesWithinOne) {
  constexpr int kRate = 44100, kFrames = 100000;  // 400,000 bytes of stereo samples
  ASSERT_NO_FATAL_FAILURE(OpenDecoder(RawStream(AV_CODEC_ID_PCM_S16LE, kRate, 2)));
  const PacketPtr packet = TonePacket<int16_t>(kFrames, 2, kRate, 10000);
  ASSERT_TRUE(context_.audio.queue.Put(*packet));
  ASSERT_NO_FATAL_FAILURE(OpenAndStart());

  // The first part holds 72,000 frames (1.6 s).
  ASSERT_TRUE(WaitFor([&] { return output_->Clock() > 0.5; }));
  context_.paused = true;
  ASSERT_NO_FATAL_FAILURE(WaitForPlayed(4 * output_->BlockBytes()));
  const std::vector<Sound> before = SoundsIn(ReadPlayed(), 2, kRate);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_NEAR(output_->Clock(), static_cast<double>(before[0].frames) / kRate, 2.0 / kRate);

  context_.paused = false;
  ASSERT_NO_FATAL_FAILURE(WaitUntilPlayedOut(kFrames * 4));
  int frames = 0;
  for (const Sound& sound : SoundsIn(CloseAndRead(), 2, kRate)) frames += sound.frames;
  EXPECT_NEAR(frames, kFrames, 2);  // a quiet frame where the pause cut it may not count
  EXPECT_DOUBLE_EQ(output_->Clock(), static_cast<double>(kFrames) / kRate);
}

// Frames of another sample format, channel layout and rate than the device's (as a decoder
// that ignores the request for two channels, or changes its rate, delivers) are converted to
// the device's, in parts when they take more than one buffer once converted.
TEST_F(AudioOutputTest, ConvertsFramesToTheDevicesFormat) {
  ASSERT_NO_FATAL_FAILURE(OpenDecoder(RawStream(AV_CODEC_ID_PCM_S16LE, 44100, 2)));
  output_ = std::make_unique<AudioOutput>(context_);
  ASSERT_TRUE(output_->OpenDevice());
  // 1.5 s of 5.1 sound at 48 kHz: 396,900 bytes once converted.
  ASSERT_NO_FATAL_FAILURE(OpenDecoder(RawStream(AV_CODEC_ID_PCM_F32LE, 48000, 6)));
  ASSERT_TRUE(context_.audio.queue.Put(*TonePacket<float>(72000, 6, 48000, 0.25)));
  output_->Start();
  ASSERT_NO_FATAL_FAILURE(WaitUntilPlayedOut(2 * AudioOutput::kBufferBytes));
  const std::vector<Sound> sounds = SoundsIn(CloseAndRead(), 2, 44100);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_NEAR(sounds[0].hz, 1000, 1000 * 0.02);
  EXPECT_NEAR(sounds[0].frames, 66150, 50);
  EXPECT_NEAR(output_->Clock(), 1.5, 0.001);
}

// A packet the decoder refuses is reported at information level and dropped; the sound goes on.
TEST_F(AudioOutputTest, ReportsADecodeErrorAndPlaysOn) {
  LogCapture log;
  ASSERT_NO_FATAL_FAILURE(OpenSample(Sample::kAviMpeg4Mp3));
  PacketPtr garbage(av_packet_alloc());
  ASSERT_EQ(av_new_packet(garbage.get(), 500), 0);
  std::memset(garbage->data, 0, 500);
  ASSERT_TRUE(context_.audio.queue.Put(*garbage));
  ASSERT_NO_FATAL_FAILURE(Queue(ReadPackets()));
  ASSERT_NO_FATAL_FAILURE(OpenAndStart());
  ASSERT_NO_FATAL_FAILURE(WaitUntilPlayedOut());
  const std::vector<int16_t> played = CloseAndRead();
  EXPECT_TRUE(log.Has(llInfo, "avcodec_decode_audio2() failed"));
  const std::vector<Sound> sounds = SoundsIn(played, 2, 44100);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_NEAR(sounds[0].hz, 440, 440 * 0.02);
}

// A device that cannot open is reported at error level with the library's reason.
TEST_F(AudioOutputTest, ReportsADeviceThatCannotOpen) {
  LogCapture log;
  ::setenv("SDL_DISKAUDIOFILE", (Root() + "/missing/played.raw").c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(OpenSample(Sample::kWavTone));
  AudioOutput output(context_);
  EXPECT_FALSE(output.OpenDevice());
  EXPECT_TRUE(log.Has(llError, std::string("SDL_OpenAudio() failed: ") + SDL_GetError()));
}

// A ring holding a steady tone of 441 Hz at 44100 Hz (100 frames a period), half full scale.
SampleRing ToneRing(int channels) {
  SampleRing ring;
  std::vector<int16_t> samples;
  for (int frame = 0; frame < 5000; ++frame)
    for (int channel = 0; channel < channels; ++channel)
      samples.push_back(static_cast<int16_t>(16384 * std::sin(2 * M_PI * frame / 100.0)));
  ring.Append(samples.data(), static_cast<int>(samples.size()));
  return ring;
}

class WaveformTest : public ::testing::TestWithParam<int> {};

// Each channel's band shows one white line per column from its middle row, as long as the
// sample is loud, down for positive samples; the wave starts at a falling zero crossing; black
// elsewhere, with a white row between the bands.
TEST_P(WaveformTest, DrawsEachChannelInItsBand) {
  const int channels = GetParam();
  const SampleRing ring = ToneRing(channels);
  SurfacePicture picture{320, 240, {}};
  const int start = WaveStart(ring, 0, channels, picture.width);
  DrawWave(ring, start, channels, picture);

  const int band = picture.height / channels;
  const int reach = band * 9 / 20;
  for (int channel = 0; channel < channels; ++channel) {
    const int top = channel * band, middle = top + band / 2;
    for (int x = 0; x < picture.width; ++x) {
      const int length = ring.At(start + channel + x * channels) * reach / 32768;
      // Columns 0 to 3 lie before the falling crossing, 6 to 9 after it.
      if (x < 4) {
        EXPECT_GT(length, 0) << x;
      } else if (x >= 6 && x < 10) {
        EXPECT_LT(length, 0) << x;
      }
      for (int y = top; y < top + band; ++y) {
        const bool separator = channel > 0 && y == top;
        const bool line =
            length >= 0 ? y >= middle && y < middle + length : y >= middle + length && y < middle;
        ASSERT_EQ(picture.At(x, y), separator || line ? kWhite : kBlack)
            << "channel " << channel << " at " << x << "," << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Channels, WaveformTest, ::testing::Values(1, 2));

}  // namespace
}  // namespace korvex::engine
