// korvex-convert FILE with sources as cameras, phones and the web deliver them: a 1080p
// 29.97 fps MP4 and a 720p 25 fps AVI into NTSC and PAL DV, a 10-bit 4:2:2 H.264 camera file
// with PCM sound into an MPEG-4 AVI, and phone video whose display matrix turns the picture.
// Each output is read back: its size, sampling and rate, and the known picture upright, in
// place and in its colours. A source whose pictures cannot be decoded fails the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "convert_command.h"
#include "fixtures/decoded_media.h"
#include "fixtures/sample_media.h"
#include "picture_difference.h"
#include "support/temp_environment.h"

namespace korvex::testing {
namespace {

using fixtures::Sample;

struct SourceCase {
  const char* name;
  Sample sample;
  int code;
  const char* extension;
  int width, height;  // of the output
  const char* pixel_format;
  int rate_num, rate_den;
  int turn;  // degrees clockwise that the output shows the stored picture turned
  int bars;  // height of each black bar above and below the picture (letterbox)
};

void PrintTo(const SourceCase& source, std::ostream* out) { *out << source.name; }

// DV frames show 16:9 or 4:3: a 16:9 source fills a wide DV frame, a 4:3 one a narrow frame.
const SourceCase kCases[] = {
    {"Hd2997ToNtscDv", Sample::kMp4Hd2997, 108, "dv", 720, 480, "yuv411p", 30000, 1001, 0, 0},
    {"Avi720pToNtscDv", Sample::kAvi720pShort, 108, "dv", 720, 480, "yuv411p", 30000, 1001, 0, 0},
    {"Camera422p10ToPalDv", Sample::kMov422p10Pcm, 109, "dv", 720, 576, "yuv420p", 25, 1, 0, 0},
    {"Camera422p10ToMpeg4Avi", Sample::kMov422p10Pcm, 104, "avi", 320, 240, "yuv420p", 25, 1, 0, 0},
    {"Rotated90ToMpeg4Avi", Sample::kMp4Rotated90, 104, "avi", 240, 320, "yuv420p", 30, 1, 90, 0},
    {"Rotated180ToMpeg4Avi", Sample::kMp4Rotated180, 104, "avi", 320, 240, "yuv420p", 30, 1, 180,
     0},
    {"Rotated270ToMpeg4Avi", Sample::kMp4Rotated270, 104, "avi", 240, 320, "yuv420p", 30, 1, 270,
     0},
};

using Point = fixtures::PicturePoint;

// Where the stored picture's pixel (x, y) shows in the output: turned, then scaled into the
// output between its bars.
Point InOutput(const SourceCase& source, const fixtures::SampleFacts& facts, Point stored) {
  const Point turned = fixtures::TurnedPoint(facts.width, facts.height, source.turn, stored);
  const bool sideways = source.turn == 90 || source.turn == 270;
  const int width = sideways ? facts.height : facts.width;
  const int height = sideways ? facts.width : facts.height;
  const int picture_height = source.height - 2 * source.bars;
  return {turned.x * source.width / width, source.bars + turned.y * picture_height / height};
}

class SourceConversionTest : public TempEnvironment,
                             public ::testing::WithParamInterface<SourceCase> {};

TEST_P(SourceConversionTest, WritesTheFormatsPictureUprightAndInPlace) {
  const SourceCase& source = GetParam();
  const fixtures::SampleFacts& facts = fixtures::Facts(source.sample);
  const std::string input = fixtures::SamplePath(source.sample);
  const std::string folder = Root() + "/converted";
  const CommandResult result =
      RunConvert({"--format", std::to_string(source.code), "--output-dir", folder, input}, Root());
  ASSERT_EQ(result.status, 0) << result.err;

  const std::string name =
      std::filesystem::path(input).stem().string() + "_(new)." + source.extension;
  ASSERT_EQ(FolderEntries(folder), std::vector<std::string>{name});
  const std::string output = folder + "/" + name;

  const fixtures::OpenedMedia media = fixtures::OpenMedia(output);
  ASSERT_EQ(media.error, 0);
  const AVStream* video = nullptr;
  for (unsigned i = 0; i < media.input->nb_streams && !video; ++i) {
    if (media.input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
      video = media.input->streams[i];
  }
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->codecpar->width, source.width);
  EXPECT_EQ(video->codecpar->height, source.height);
  EXPECT_STREQ(av_get_pix_fmt_name(static_cast<AVPixelFormat>(video->codecpar->format)),
               source.pixel_format);
  EXPECT_EQ(video->r_frame_rate.num, source.rate_num);
  EXPECT_EQ(video->r_frame_rate.den, source.rate_den);

  // A picture from the middle: the four bars where the turn and the fit put them, the black
  // below them, and the letterbox bars black.
  const fixtures::RgbPicture picture = fixtures::DecodePicture(output, 10);
  ASSERT_EQ(picture.width, source.width);
  ASSERT_EQ(picture.height, source.height);
  const int w = facts.width, h = facts.height;
  for (int bar = 0; bar < 4; ++bar) {
    const Point at = InOutput(source, facts, {w * (2 * bar + 1) / 8, h / 4});
    const fixtures::Rgb seen = picture.At(at.x, at.y);
    EXPECT_TRUE(Near(seen, fixtures::kBarColours[bar], 56))
        << "bar " << bar << " at " << at.x << "," << at.y << ": " << Text(seen);
  }
  std::vector<Point> black = {InOutput(source, facts, {w / 8, h * 7 / 8}),
                              InOutput(source, facts, {w * 7 / 8, h * 7 / 8})};
  if (source.bars > 0) {
    black.push_back({source.width / 2, source.bars / 2});
    black.push_back({source.width / 2, source.height - source.bars / 2});
  }
  for (const Point& at : black) {
    const fixtures::Rgb seen = picture.At(at.x, at.y);
    EXPECT_TRUE(Near(seen, fixtures::kBackground, 56))
        << "at " << at.x << "," << at.y << ": " << Text(seen);
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceConversionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A camera-like file whose H.264 parameter sets its muxer left out decodes to no picture:
// the run says so and fails instead of reporting the file done.
TEST_F(TempEnvironment, UndecodablePicturesFailTheConversion) {
  const std::string input = fixtures::SamplePath(Sample::kMovHdNoParameterSets);
  const CommandResult result =
      RunConvert({"--format", "104", "--output-dir", Root() + "/converted", input}, Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find(input + ": Input stream #0.0 (video): "), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("packets could not be decoded"), std::string::npos) << result.err;
  EXPECT_EQ(result.out.find("done"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace korvex::testing
