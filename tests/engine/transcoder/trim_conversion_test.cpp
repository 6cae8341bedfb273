// Trims that start inside a group of pictures: the output starts with the picture at the mark,
// lasts the trimmed length, and its sound is the sound from the mark on. Runs whose output
// holds less than the source promised fail instead of passing as finished.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "engine/options/task_options.h"
#include "fixtures/decoded_media.h"
#include "fixtures/sample_media.h"
#include "media_checks.h"

namespace korvex::engine {
namespace {

using checks::Convert;
using checks::ConvertResult;
using checks::DecodeAll;
using checks::DecodeReport;
using fixtures::Facts;
using fixtures::Sample;
using fixtures::SampleFacts;
using fixtures::SamplePath;

struct TrimCase {
  const char* name;
  Sample sample;
  int64_t start_us;
  int64_t length_us;  // 0: to the end of the source
  const char* output_file;
  const char* output_text;
};

void PrintTo(const TrimCase& trim, std::ostream* out) { *out << trim.name; }

// Marks inside groups of pictures 10 s and 2 s long (the second with B-frames), into
// containers with and without their own timestamps.
const TrimCase kTrimCases[] = {
    {"LongGopIntoAvi", Sample::kAviLongGop, 5000000, 5000000, "trim.avi",
     "vcodec=mpeg4<CRLF>acodec=libmp3lame"},
    {"LongGopIntoMp4", Sample::kAviLongGop, 5000000, 5000000, "trim.mp4",
     "vcodec=libx264<CRLF>acodec=aac"},
    {"ShortGopWithBFramesIntoMatroska", Sample::kMp4ShortGop, 3300000, 2200000, "trim.mkv",
     "vcodec=mpeg4<CRLF>acodec=aac"},
    {"ShortGopToTheEndIntoAvi", Sample::kMp4ShortGop, 4500000, 0, "trim.avi",
     "vcodec=mpeg4<CRLF>acodec=mp2"},
};

class TrimConversionTest : public checks::TranscoderTest,
                           public ::testing::WithParamInterface<TrimCase> {};

// The moving square's left edge in a picture tells which source frame it is: 4 pixels a frame.
int SquareLeftIn(const fixtures::RgbPicture& picture, const SampleFacts& facts) {
  return checks::FirstBrightColumn(picture,
                                   fixtures::SquareTop(facts) + fixtures::SquareSide(facts) / 2);
}

TEST_P(TrimConversionTest, StartsAtTheMarkAndLastsTheTrimmedLength) {
  const TrimCase& trim = GetParam();
  const SampleFacts& facts = Facts(trim.sample);
  const int64_t length_us = trim.length_us > 0 ? trim.length_us : facts.duration_us - trim.start_us;
  const double frame_s = static_cast<double>(facts.frame_rate_den) / facts.frame_rate_num;
  const int mark_frame = static_cast<int>(std::lround(trim.start_us * 1e-6 / frame_s));
  const int frames = static_cast<int>(std::lround(length_us * 1e-6 / frame_s));

  TInputOptions input;
  input.StartTime = trim.start_us;
  TOutputOptions output;
  output.ExtOptions = trim.output_text;
  if (trim.length_us > 0) output.Duration = trim.length_us;
  const std::string path = Output(trim.output_file);
  const ConvertResult result = Convert(SamplePath(trim.sample), path, input, output);
  ASSERT_TRUE(result.success) << result.error;
  EXPECT_TRUE(result.finished);
  // Progress counts toward the trimmed length.
  ASSERT_NE(result.FinalReport(), nullptr);
  EXPECT_NEAR(result.FinalReport()->TotalDuration * 1e-6, length_us * 1e-6, 0.05);

  const DecodeReport decoded = DecodeAll(path);
  EXPECT_EQ(decoded.error, "");
  EXPECT_NEAR(decoded.first_video_us * 1e-6, 0, frame_s);
  EXPECT_NEAR(decoded.video_frames, frames, 1);

  // The first picture is the one at the mark, and the pictures go on from there without a hole.
  const std::map<int, fixtures::RgbPicture> pictures =
      fixtures::DecodePictures(path, {0, frames / 2, frames - 1});
  for (const auto& [index, picture] : pictures) {
    SCOPED_TRACE("picture " + std::to_string(index));
    EXPECT_NEAR(SquareLeftIn(picture, facts), fixtures::SquareLeft(facts, mark_frame + index), 2);
  }

  // The sound lasts as long as the pictures, give or take a coded block and the coder's delay.
  // It is the source's sound from the mark on: its tone sounds in the first half of every
  // source second. Windows keep 0.1 s away from the edges, which the coders smear.
  const fixtures::DecodedAudio audio = fixtures::DecodeAudio(path);
  ASSERT_GT(audio.sample_rate, 0);
  EXPECT_NEAR(static_cast<double>(audio.channels[0].size()) / audio.sample_rate,
              decoded.video_frames * frame_s, 0.06);
  EXPECT_NEAR(decoded.first_audio_us * 1e-6, decoded.first_video_us * 1e-6, 0.05);
  const double mark_s = trim.start_us * 1e-6;
  const double audio_start_s = decoded.first_audio_us * 1e-6;
  for (double half = std::ceil(mark_s * 2) / 2; half + 0.5 <= mark_s + length_us * 1e-6;
       half += 0.5) {
    SCOPED_TRACE("source second " + std::to_string(half));
    const double from = half - mark_s - audio_start_s + 0.1;
    const double level = fixtures::RmsLevel(audio, from, from + 0.3);
    const bool sounding = half - std::floor(half) < 0.25;
    if (sounding)
      EXPECT_GT(level, fixtures::kToneAmplitude / 2);
    else
      EXPECT_LT(level, 0.02);
  }
}

INSTANTIATE_TEST_SUITE_P(InsideAGroupOfPictures, TrimConversionTest,
                         ::testing::ValuesIn(kTrimCases),
                         [](const auto& info) { return std::string(info.param.name); });

// DV lays sound beside every picture: a trim whose ends fall between pictures still gives the
// last picture its sound.
class TrimIntoDvTest : public checks::TranscoderTest {};

TEST_F(TrimIntoDvTest, EndsBetweenPicturesWithSoundUnderEveryPicture) {
  TInputOptions input;
  input.StartTime = 500000;
  TOutputOptions output;
  output.Duration = 1000000;
  output.ExtOptions =
      "f=dv<CRLF>vcodec=dvvideo<CRLF>s=720x480<CRLF>acodec=pcm_s16le<CRLF>ar=48000<CRLF>ac=2";
  const std::string path = Output("trim.dv");
  const ConvertResult result = Convert(SamplePath(Sample::kMp4H264Aac), path, input, output);
  ASSERT_TRUE(result.success) << result.error;
  const DecodeReport decoded = DecodeAll(path);
  EXPECT_EQ(decoded.error, "");
  EXPECT_NEAR(decoded.video_frames, 30, 1);
}

struct WholeSourceCase {
  const char* name;
  Sample sample;
  const char* output_file;
  const char* output_text;
};

void PrintTo(const WholeSourceCase& whole, std::ostream* out) { *out << whole.name; }

// Sources whose noted length holds more than decodes (the sound coder's priming and padding),
// whose sound starts late, whose clock starts late, or whose rate changes on the way.
const WholeSourceCase kWholeSourceCases[] = {
    {"Mp3IntoWav", Sample::kTaggedMp3, "out.wav", "acodec=pcm_s16le"},
    {"Mp3IntoOgg", Sample::kTaggedMp3, "out.ogg", "acodec=libvorbis"},
    {"LateSoundIntoAvi", Sample::kMkvLateAudio, "out.avi", "vcodec=mpeg4<CRLF>acodec=mp2"},
    {"MpegTsIntoMpeg", Sample::kTsPal, "out.mpg", "vcodec=mpeg2video<CRLF>acodec=mp2"},
    {"NtscRateIntoPalRate", Sample::kMp4H264Aac, "out.avi",
     "vcodec=mpeg4<CRLF>acodec=mp2<CRLF>r=25"},
};

class WholeSourceTest : public checks::TranscoderTest,
                        public ::testing::WithParamInterface<WholeSourceCase> {};

// A conversion that holds all of its source finishes.
TEST_P(WholeSourceTest, Finishes) {
  const WholeSourceCase& whole = GetParam();
  const ConvertResult result =
      Convert(SamplePath(whole.sample), Output(whole.output_file), "", whole.output_text);
  EXPECT_TRUE(result.success) << result.error;
  EXPECT_TRUE(result.finished);
}

INSTANTIATE_TEST_SUITE_P(Transcoder, WholeSourceTest, ::testing::ValuesIn(kWholeSourceCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ShortfallCase {
  const char* name;
  Sample sample;
  int64_t start_us;
  const char* names_file;  // "input" or "output": the file the message names
  const char* message;     // a part of the message
};

void PrintTo(const ShortfallCase& shortfall, std::ostream* out) { *out << shortfall.name; }

const ShortfallCase kShortfallCases[] = {
    {"StartPastTheEnd", Sample::kAviLongGop, 99999000000, "input",
     ": the start time 99999.0 s lies past the end of the file (12.0 s)"},
    {"StartPastTheEndOfAFileOfUnknownLength", Sample::kNoDuration, 99000000, "output",
     ": wrote no video"},
};

class ShortOutputTest : public checks::TranscoderTest,
                        public ::testing::WithParamInterface<ShortfallCase> {};

// The run fails with a message that names the file and what is missing.
TEST_P(ShortOutputTest, FailsNamingTheFile) {
  const ShortfallCase& shortfall = GetParam();
  TInputOptions input;
  input.StartTime = shortfall.start_us;
  TOutputOptions output;
  output.ExtOptions = "vcodec=mpeg4<CRLF>acodec=mp2";
  const std::string path = Output("short.avi");
  const ConvertResult result = Convert(SamplePath(shortfall.sample), path, input, output);
  EXPECT_FALSE(result.success);
  EXPECT_FALSE(result.finished);
  const std::string file =
      std::string(shortfall.names_file) == "input" ? SamplePath(shortfall.sample) : path;
  EXPECT_EQ(result.error.rfind(file + ": ", 0), 0u) << result.error;
  EXPECT_NE(result.error.find(shortfall.message), std::string::npos) << result.error;
}

INSTANTIATE_TEST_SUITE_P(Transcoder, ShortOutputTest, ::testing::ValuesIn(kShortfallCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvex::engine
