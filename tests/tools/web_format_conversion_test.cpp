// korvex-convert FILE into each of the web and device formats (H.265, VP9, AV1, GIF) and the
// Opus and FLAC audio formats, from the sources people bring: a 720p MPEG-4 AVI, a 1080p H.264
// MP4, an odd 853x480 frame, a 10-bit 4:2:2 camera file, a turned phone clip and a file with
// sound only. With the format's defaults each output must decode to its end without an error,
// last as long as the source (the GIF: the trimmed part), hold the expected codecs in
// pictures every player takes (even sides, 8-bit 4:2:0), and play in the preview's player.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "convert_command.h"
#include "engine/player/media_player.h"
#include "engine/player/memory_surface.h"
#include "fixtures/decoded_media.h"
#include "fixtures/source_kinds_media.h"
#include "platform/main_thread.h"
#include "support/temp_environment.h"
#include "transcoder/media_checks.h"

namespace korvex::testing {
namespace {

using fixtures::SourceKind;

constexpr int kSourceTenths = 12;  // the sources last 1.2 s
constexpr int kGifSourceTenths = 40;
constexpr const char* kGifTrim = "0.5,3";  // the GIF keeps 3 s of its 4 s source
constexpr double kGifKeptSeconds = 3.0;
constexpr double kLengthTolerance = 0.3;

struct WebFormat {
  int code;
  const char* extension;
  const char* container;    // the demuxer that reads the output back
  const char* video_codec;  // "" for an audio format
  const char* video_tag;    // the stream's codec tag; "" not checked
  const char* audio_codec;  // "" for a format without sound
  int sample_rate;          // of the output; 0 keeps the source's
  int gif_width, gif_height;
};

void PrintTo(const WebFormat& format, std::ostream* out) { *out << format.code; }

constexpr const char* kMp4Family = "mov,mp4,m4a,3gp,3g2,mj2";
constexpr const char* kWebm = "matroska,webm";

const WebFormat kFormats[] = {
    {300, "mp4", kMp4Family, "hevc", "hvc1", "aac", 0, 0, 0},
    {301, "webm", kWebm, "vp9", "", "opus", 48000, 0, 0},
    {302, "webm", kWebm, "av1", "", "opus", 48000, 0, 0},
    {303, "gif", "gif", "gif", "", "", 0, 480, 270},
    {207, "opus", "ogg", "", "", "opus", 48000, 0, 0},
    {208, "flac", "flac", "", "", "flac", 0, 0, 0},
};

bool IsGif(const WebFormat& format) { return format.code == 303; }

std::string TagText(uint32_t tag) {
  std::string text;
  for (int byte = 0; byte < 4; ++byte) text += static_cast<char>((tag >> (8 * byte)) & 0xFF);
  return text;
}

// The pixel format and codec tag of the first video stream, read with libavformat itself.
struct VideoStreamFacts {
  std::string pixel_format;
  std::string tag;
};

VideoStreamFacts ReadVideoStreamFacts(const std::string& path) {
  VideoStreamFacts facts;
  const fixtures::OpenedMedia media = fixtures::OpenMedia(path);
  if (!media.input) return facts;
  for (unsigned i = 0; i < media.input->nb_streams; ++i) {
    const AVCodecParameters* stream = media.input->streams[i]->codecpar;
    if (stream->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(stream->format));
    facts.pixel_format = name ? name : "";
    facts.tag = TagText(stream->codec_tag);
    break;
  }
  return facts;
}

// The length that decoding shows: from the first picture to the end of the last one, or
// the decoded sound's length, whichever is longer.
double DecodedSeconds(const engine::checks::DecodeReport& report,
                      const engine::checks::MediaSummary& summary) {
  double seconds = 0;
  if (report.video_frames > 0 && summary.frame_rate.num > 0) {
    seconds = static_cast<double>(report.last_video_us - report.first_video_us) / 1e6 +
              av_q2d(av_inv_q(summary.frame_rate));
  }
  if (summary.sample_rate > 0) {
    seconds = std::max(seconds, static_cast<double>(report.audio_samples) / summary.sample_rate);
  }
  return seconds;
}

// One palette serves the whole GIF, made from its own pictures: all its frames together use
// at most 256 colours, among them the known picture's red, green and blue bars.
void ExpectOnePaletteOfThePicturesColours(const std::string& path) {
  std::set<int> indices;
  for (int index = 0; index < 10; ++index) indices.insert(index * 3);
  std::set<uint32_t> colours;
  for (const auto& [index, picture] : fixtures::DecodePictures(path, indices)) {
    for (const fixtures::Rgb& pixel : picture.pixels)
      colours.insert(uint32_t{pixel.r} << 16 | uint32_t{pixel.g} << 8 | pixel.b);
  }
  EXPECT_LE(colours.size(), 256u);
  for (const fixtures::Rgb bar :
       {fixtures::kBarColours[0], fixtures::kBarColours[1], fixtures::kBarColours[2]}) {
    const bool found = std::any_of(colours.begin(), colours.end(), [bar](uint32_t colour) {
      return std::abs(static_cast<int>(colour >> 16) - bar.r) < 40 &&
             std::abs(static_cast<int>(colour >> 8 & 0xFF) - bar.g) < 40 &&
             std::abs(static_cast<int>(colour & 0xFF) - bar.b) < 40;
    });
    EXPECT_TRUE(found) << "no colour near " << int{bar.r} << "," << int{bar.g} << "," << int{bar.b};
  }
}

// The preview's player opens the file and plays it: pictures reach its surface, or, for
// sound alone, its position moves on.
void ExpectPlaysInThePreview(const std::string& path, bool with_pictures, const std::string& root) {
  engine::TMediaPlayer player;
  ASSERT_TRUE(player.LoadAVLib(root)) << player.LastErrMsg();
  std::atomic<int64_t> position{0};
  player.OnPosition = [&position](engine::TCustomMediaPlayer*, int64_t at) { position = at; };
  engine::MemorySurface surface({320, 240});
  player.SetDisableAudio(with_pictures);
  ASSERT_TRUE(player.Open(path, &surface)) << player.LastErrMsg();
  const bool played = platform::MainThread::WaitPumping(
      [&] { return with_pictures ? surface.PresentedCount() >= 2 : position > 0; },
      std::chrono::seconds(20));
  EXPECT_TRUE(played) << "the preview showed no picture or did not move on";
  player.Stop(true);
}

class WebFormatConversionTest
    : public TempEnvironment,
      public ::testing::WithParamInterface<std::tuple<WebFormat, SourceKind>> {};

TEST_P(WebFormatConversionTest, ConvertsWithTheFormatsDefaultsAndPlays) {
  const auto& [format, kind] = GetParam();
  const bool gif = IsGif(format);
  const int tenths = gif ? kGifSourceTenths : kSourceTenths;
  const std::string source_path = fixtures::SourceKindPath(kind, tenths);
  const fixtures::SampleFacts source = fixtures::SourceFacts(kind, tenths);
  const bool source_pictures = source.width > 0;

  const std::string folder = Root() + "/converted";
  std::vector<std::string> arguments = {"--format", std::to_string(format.code), "--output-dir",
                                        folder};
  if (gif) arguments.insert(arguments.end(), {"--trim", kGifTrim});
  arguments.push_back(source_path);
  const CommandResult result = RunConvert(arguments, Root());

  if (gif && !source_pictures) {
    // A GIF holds pictures only: sound alone gives nothing to write, and says so.
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.err.find("does not contain any stream"), std::string::npos) << result.err;
    EXPECT_TRUE(!std::filesystem::exists(folder) || FolderEntries(folder).empty());
    return;
  }
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string name =
      std::filesystem::path(source_path).stem().string() + "_(new)." + format.extension;
  ASSERT_EQ(FolderEntries(folder), std::vector<std::string>{name});
  const std::string output = folder + "/" + name;

  const engine::checks::MediaSummary summary = engine::checks::ReadSummary(output);
  EXPECT_EQ(summary.container, format.container);
  const bool pictures = *format.video_codec && source_pictures;
  EXPECT_EQ(summary.video_codec, pictures ? format.video_codec : "");
  EXPECT_EQ(summary.audio_codec, *format.audio_codec ? format.audio_codec : "");
  if (*format.audio_codec) {
    EXPECT_EQ(summary.sample_rate, format.sample_rate ? format.sample_rate : source.sample_rate);
  }
  if (pictures) {
    const VideoStreamFacts video = ReadVideoStreamFacts(output);
    if (*format.video_tag) {
      EXPECT_EQ(video.tag, format.video_tag);
    }
    if (gif) {
      EXPECT_EQ(summary.width, format.gif_width);
      EXPECT_EQ(summary.height, format.gif_height);
      ExpectOnePaletteOfThePicturesColours(output);
    } else {
      EXPECT_EQ(video.pixel_format, "yuv420p");
      // The picture as the source shows it (a turned clip upright), made even.
      const bool sideways = source.rotation == 90 || source.rotation == 270;
      const int shown_width = sideways ? source.height : source.width;
      const int shown_height = sideways ? source.width : source.height;
      EXPECT_EQ(summary.width % 2, 0);
      EXPECT_EQ(summary.height % 2, 0);
      EXPECT_LE(std::abs(summary.width - shown_width), 1);
      EXPECT_LE(std::abs(summary.height - shown_height), 1);
    }
  }

  const engine::checks::DecodeReport report = engine::checks::DecodeAll(output);
  EXPECT_EQ(report.error, "");
  const double expected = gif ? kGifKeptSeconds : static_cast<double>(source.duration_us) / 1e6;
  EXPECT_NEAR(DecodedSeconds(report, summary), expected, kLengthTolerance);
  if (pictures) {
    EXPECT_GT(report.video_frames, 0);
  }

  ExpectPlaysInThePreview(output, pictures, Root());
}

INSTANTIATE_TEST_SUITE_P(Web, WebFormatConversionTest,
                         ::testing::Combine(::testing::ValuesIn(kFormats),
                                            ::testing::ValuesIn(fixtures::kAllSourceKinds)),
                         [](const auto& info) {
                           return "Code" + std::to_string(std::get<0>(info.param).code) + "_" +
                                  fixtures::SourceKindName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace korvex::testing
