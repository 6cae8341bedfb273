// korvex-convert FILE with each output format of a fresh settings folder: the file it writes
// must be the format's container with the profile's default codecs, sizes and rates, and must
// play back the source's picture and tone.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "convert_command.h"
#include "engine/media_probe.h"
#include "fixtures/decoded_media.h"
#include "fixtures/sample_media.h"
#include "picture_difference.h"
#include "support/temp_environment.h"

namespace korvex::testing {
namespace {

using fixtures::Sample;

constexpr const char* kMp4Family = "mov,mp4,m4a,3gp,3g2,mj2";  // one demuxer reads them all

// What a format's factory defaults (the list entries that the i-keys of the delivered
// korvexavimovformat.ini pick) make of the 320x240 25 fps source with 44100 Hz stereo sound.
// The video fields are empty for the audio formats.
struct FormatCase {
  int code;
  const char* extension;
  const char* container;  // the demuxer that reads the output back
  const char* video_codec;
  int width, height;   // "as source" keeps 320x240
  double frame_rate;   // "as source" keeps 25
  const char* fourcc;  // the AVI stream's codec tag, compared without case; "" not checked
  const char* audio_codec;
  int sample_rate, channels;
  int audio_kbps;  // 0 where the rate follows from the rest (PCM)
};

void PrintTo(const FormatCase& format, std::ostream* out) { *out << format.code; }

const FormatCase kFormats[] = {
    {1, "mp4", kMp4Family, "mpeg4", 320, 240, 25, "", "aac", 44100, 2, 128},
    {0, "mov", kMp4Family, "mpeg4", 320, 240, 25, "", "aac", 44100, 2, 128},
    {100, "mpg", "mpeg", "mpeg1video", 320, 240, 25, "", "mp2", 44100, 2, 192},
    {101, "mpg", "mpeg", "mpeg2video", 720, 480, 29.97, "", "mp2", 48000, 2, 224},
    {102, "mp4", kMp4Family, "mpeg4", 320, 240, 25, "", "aac", 44100, 2, 128},
    {103, "mp4", kMp4Family, "h264", 320, 240, 25, "", "aac", 44100, 2, 128},
    {104, "avi", "avi", "mpeg4", 320, 240, 25, "", "mp3", 44100, 2, 128},
    {105, "wmv", "asf", "wmv2", 320, 240, 25, "", "wmav2", 44100, 2, 128},
    {106, "avi", "avi", "mpeg4", 320, 240, 25, "", "mp3", 44100, 2, 128},
    {107, "avi", "avi", "mpeg4", 320, 240, 25, "xvid", "mp3", 44100, 2, 128},
    {108, "dv", "dv", "dvvideo", 720, 480, 29.97, "", "pcm_s16le", 48000, 2, 0},
    {109, "dv", "dv", "dvvideo", 720, 576, 25, "", "pcm_s16le", 48000, 2, 0},
    {200, "mp3", "mp3", nullptr, 0, 0, 0, "", "mp3", 44100, 2, 128},
    {201, "aac", "aac", nullptr, 0, 0, 0, "", "aac", 44100, 2, 128},
    {202, "m4a", kMp4Family, nullptr, 0, 0, 0, "", "aac", 44100, 2, 128},
    {203, "wma", "asf", nullptr, 0, 0, 0, "", "wmav2", 44100, 2, 128},
    {204, "wav", "wav", nullptr, 0, 0, 0, "", "pcm_s16le", 44100, 2, 0},
    {205, "ogg", "ogg", nullptr, 0, 0, 0, "", "vorbis", 44100, 2, 128},
    {206, "ac3", "ac3", nullptr, 0, 0, 0, "", "ac3", 48000, 2, 192},
};

// The codecs and the video codec tag of the output, read with libavformat itself.
struct Codecs {
  std::string video, audio;
  std::string video_tag;
};

Codecs ReadCodecs(const std::string& path) {
  Codecs codecs;
  fixtures::OpenedMedia media = fixtures::OpenMedia(path);
  if (!media.input) return codecs;
  for (unsigned i = 0; i < media.input->nb_streams; ++i) {
    const AVCodecParameters* stream = media.input->streams[i]->codecpar;
    if (stream->codec_type == AVMEDIA_TYPE_VIDEO && codecs.video.empty()) {
      codecs.video = avcodec_get_name(stream->codec_id);
      for (int byte = 0; byte < 4; ++byte) {
        codecs.video_tag +=
            static_cast<char>(std::tolower((stream->codec_tag >> (8 * byte)) & 0xFF));
      }
    } else if (stream->codec_type == AVMEDIA_TYPE_AUDIO && codecs.audio.empty()) {
      codecs.audio = avcodec_get_name(stream->codec_id);
    }
  }
  return codecs;
}

// The loudness and pitch of one channel over [from, to) seconds: the root mean square and the
// frequency its zero crossings give.
struct Tone {
  double rms = 0, hz = 0;
};

Tone Measure(const std::vector<double>& samples, int rate, double from, double to) {
  const size_t first = static_cast<size_t>(from * rate);
  const size_t end = std::min(samples.size(), static_cast<size_t>(to * rate));
  Tone tone;
  if (end <= first + 1) return tone;
  double squares = 0;
  int crossings = 0;
  for (size_t i = first; i < end; ++i) {
    squares += samples[i] * samples[i];
    if (i > first && (samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  }
  const double seconds = static_cast<double>(end - first) / rate;
  tone.rms = std::sqrt(squares / static_cast<double>(end - first));
  tone.hz = crossings / 2.0 / seconds;
  return tone;
}

class BatchFormatTest : public TempEnvironment, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(BatchFormatTest, WritesTheFormatsDefaultsAndKeepsPictureAndTone) {
  const FormatCase& format = GetParam();
  const fixtures::SampleFacts& source = fixtures::Facts(Sample::kAviMpeg4Mp3);
  const std::string folder = Root() + "/converted";
  const CommandResult result = RunConvert({"--format", std::to_string(format.code), "--output-dir",
                                           folder, fixtures::SamplePath(Sample::kAviMpeg4Mp3)},
                                          Root());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("done"), std::string::npos) << result.out;

  const std::string stem =
      std::filesystem::path(fixtures::SampleFileName(Sample::kAviMpeg4Mp3)).stem().string();
  const std::string name = stem + "_(new)." + format.extension;
  ASSERT_EQ(FolderEntries(folder), std::vector<std::string>{name});
  const std::string output = folder + "/" + name;

  engine::TMediaProbe probe;
  ASSERT_TRUE(probe.LoadAVLib(Root())) << probe.LastErrMsg();
  ASSERT_TRUE(probe.LoadFile(output)) << probe.LastErrMsg();
  EXPECT_EQ(probe.FormatName(), format.container);
  engine::TFileStreamInfo file;
  probe.GetFileStreamInfo(file);
  EXPECT_NEAR(file.Duration / 1e6, source.duration_us / 1e6, 0.15);

  const Codecs codecs = ReadCodecs(output);
  ASSERT_EQ(probe.AudioStreamCount(), 1);
  EXPECT_EQ(codecs.audio, format.audio_codec);
  engine::TAudioStreamInfo audio;
  probe.GetAudioStreamInfo(probe.FirstAudioStream(), audio);
  EXPECT_EQ(audio.SampleRate, format.sample_rate);
  EXPECT_EQ(audio.Channels, format.channels);
  if (format.audio_kbps > 0) {
    EXPECT_NEAR(audio.BitRate / 1000.0, format.audio_kbps, 13);
  }

  if (format.video_codec) {
    ASSERT_EQ(probe.VideoStreamCount(), 1);
    EXPECT_EQ(codecs.video, format.video_codec);
    if (*format.fourcc) {
      EXPECT_EQ(codecs.video_tag, format.fourcc);
    }
    engine::TVideoStreamInfo video;
    probe.GetVideoStreamInfo(probe.FirstVideoStream(), video);
    EXPECT_EQ(video.Width, format.width);
    EXPECT_EQ(video.Height, format.height);
    ASSERT_GT(video.FrameRateDen, 0);
    EXPECT_NEAR(static_cast<double>(video.FrameRateNum) / video.FrameRateDen, format.frame_rate,
                0.01);

    // Whether the frame is filled, letterboxed or pillarboxed, the middle of each quarter of
    // the top half shows its bar, and the band between the bars and the square stays black.
    const fixtures::RgbPicture picture = fixtures::DecodePicture(output, 25);
    ASSERT_EQ(picture.width, format.width);
    ASSERT_EQ(picture.height, format.height);
    const int w = picture.width, h = picture.height;
    for (int bar = 0; bar < 4; ++bar) {
      const fixtures::Rgb seen = picture.At(w * (2 * bar + 1) / 8, h / 4);
      EXPECT_TRUE(Near(seen, fixtures::kBarColours[bar], 48))
          << "bar " << bar << ": " << Text(seen);
    }
    for (int x : {w / 8, w / 2, w * 7 / 8}) {
      const fixtures::Rgb seen = picture.At(x, h * 9 / 16);
      EXPECT_TRUE(Near(seen, fixtures::kBackground, 48)) << "x " << x << ": " << Text(seen);
    }
  } else {
    EXPECT_EQ(probe.VideoStreamCount(), 0);
    EXPECT_EQ(codecs.video, "");
  }

  // The source's 440 Hz tone at about its level, in every channel, over the middle second.
  const fixtures::DecodedAudio sound = fixtures::DecodeAudio(output);
  EXPECT_EQ(sound.sample_rate, format.sample_rate);
  ASSERT_EQ(static_cast<int>(sound.channels.size()), format.channels);
  for (size_t channel = 0; channel < sound.channels.size(); ++channel) {
    const Tone tone = Measure(sound.channels[channel], sound.sample_rate, 0.5, 1.5);
    EXPECT_NEAR(tone.rms, fixtures::kToneAmplitude / std::sqrt(2.0), 0.1) << "channel " << channel;
    EXPECT_NEAR(tone.hz, source.tone_hz, 5) << "channel " << channel;
  }
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchFormatTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

}  // namespace
}  // namespace korvex::testing
