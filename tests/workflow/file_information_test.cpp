// The file information read from real sample files, and the texts it is written in.
#include "workflow/file_information.h"

#include <gtest/gtest.h>

#include "fixtures/long_clip_media.h"
#include "fixtures/sample_media.h"
#include "support/temp_environment.h"

namespace korvex::workflow {
namespace {

using fixtures::Sample;

// Names of 46 characters or more keep their first 40 characters, then "..", then the file name's
// extension with its dot, then two blanks; a name of 45 characters is left whole.
TEST(FileInformationTexts, SourceNamesOfFortySixCharactersOrMoreAreShortened) {
  const std::string forty = "/videos/holiday/2024/summer/beach-day-01";
  ASSERT_EQ(forty.size(), 40u);
  // é counts as one character: "/été/" is 5 characters, so 33 x's and "ééé.mkv" make 45
  // characters, and 34 x's make 46, whose 40-character head ends with a single é.
  const std::string x33(33, 'x'), x34(34, 'x');
  const struct {
    std::string path;
    std::string shown;
  } cases[] = {
      {forty + "a.mp4", forty + "a.mp4"},                 // 45 characters: whole
      {forty + "ab.mp4", forty + "...mp4  "},             // 46: head, "..", extension, blanks
      {forty + "/dir.d/clip", forty + "..  "},            // the file name has no extension
      {forty + "/dir.d/clip.webm", forty + "...webm  "},  // a folder's dot is no extension
      // Characters are counted, not bytes, and none is cut in two.
      {"/été/" + x33 + "ééé.mkv", "/été/" + x33 + "ééé.mkv"},
      {"/été/" + x34 + "ééé.mkv", "/été/" + x34 + "é" + "...mkv  "},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortenedSourceName(c.path), c.shown) << c.path;
}

TEST(FileInformationTexts, DurationsAndFrameRates) {
  // Durations come in microseconds and are shown as seconds with three decimals. 999 µs shows as
  // 0.000, so the milliseconds are cut rather than rounded, and -1 gives Unknown.
  EXPECT_EQ(DurationText(83'500'000), "83.500 Second");
  EXPECT_EQ(DurationText(2'002'000), "2.002 Second");
  EXPECT_EQ(DurationText(999), "0.000 Second");
  EXPECT_EQ(DurationText(0), "0.000 Second");
  EXPECT_EQ(DurationText(-1), "Unknown");

  // Whole rates are shown bare once reduced, as 50/2 gives 25. Others show two decimals and the
  // fraction, and a zero numerator or denominator gives an empty text.
  EXPECT_EQ(FrameRateText(30000, 1001), "29.97 (30000/1001)");
  EXPECT_EQ(FrameRateText(25, 1), "25");
  EXPECT_EQ(FrameRateText(50, 2), "25");
  EXPECT_EQ(FrameRateText(0, 1), "");
  EXPECT_EQ(FrameRateText(25, 0), "");
}

TEST(FileInformationTexts, AudioCodecIsTakenFromTheAudioStreamsOwnLine) {
  // Only "Stream #N," lines count: the Metadata line that also holds "Audio:" is skipped, stream 1
  // must not match streams 12 or 13, and the name runs up to the comma after the codec.
  const std::string info =
      "File Name: /a.mkv\n"
      "Metadata:\n"
      "  comment : Audio: commentary, in English\n"
      "Stream #0, 1/1000: Video: h264 (High), yuv420p, 320x240\n"
      "Stream #1, 1/1000: Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, stereo\n"
      "Stream #12, 1/1000: Audio: mp3, 44100 Hz\n"
      "Stream #13, 1/1000: Audio: pcm_s16le";
  EXPECT_EQ(AudioCodecName(info, 1), "aac (LC) (mp4a / 0x6134706D)");
  EXPECT_EQ(AudioCodecName(info, 12), "mp3");
  EXPECT_EQ(AudioCodecName(info, 13), "pcm_s16le") << "a line without a comma ends the name";
  EXPECT_EQ(AudioCodecName(info, 0), "") << "a video stream has no audio codec";
  EXPECT_EQ(AudioCodecName(info, 2), "");
  EXPECT_EQ(AudioCodecName("", 1), "");
}

class FileInformationTest : public testing::TempEnvironment {
 protected:
  // Reads through the fixture's converter, with Root() as the third argument, and then clears the
  // converter's tasks so that each read starts from none.
  FileInformation Read(const std::string& path) {
    FileInformation info = ReadFileInformation(converter_, path, Root());
    // The task stays for the caller to clear; the converter's own probe is closed.
    if (info.error.empty()) {
      EXPECT_EQ(converter_.TasksCount(), 1);
    }
    converter_.ClearTasks();
    return info;
  }
  // One converter serves every read in a test.
  engine::TMediaConverter converter_;
};

TEST_F(FileInformationTest, VideoAndAudioFieldsOfEachKindOfSource) {
  const struct {
    Sample sample;
    std::string resolution, frame_rate, total_frames;      // empty: no video
    std::string audio_codec_start, sample_rate, channels;  // empty: no audio
  } cases[] = {
      {Sample::kMp4H264Aac, "320x240", "29.97 (30000/1001)", "60", "aac", "48000", "2"},
      {Sample::kAviMpeg4Mp3, "320x240", "25", "50", "mp3", "44100", "2"},
      {Sample::kMkvVideoOnly, "160x120", "25", "25", "", "", ""},
      {Sample::kM4aAudioOnly, "", "", "", "aac", "44100", "1"},
      // A phone held upright: the picture as it is shown.
      {Sample::kMp4Rotated90, "240x320", "30", "15", "aac", "48000", "2"},
      // Non-square pixels: the stored size and the size shown.
      {Sample::kTsPal, "720x576 (shown 768x576)", "25", "25", "mp2", "48000", "2"},
  };
  for (const auto& c : cases) {
    const fixtures::SampleFacts& facts = fixtures::Facts(c.sample);
    SCOPED_TRACE(fixtures::SampleName(c.sample));
    const FileInformation info = Read(fixtures::SamplePath(c.sample));
    EXPECT_EQ(info.error, "");
    EXPECT_EQ(info.format, facts.container);
    EXPECT_EQ(info.shown_name, ShortenedSourceName(fixtures::SamplePath(c.sample)));
    // The details text must hold "Format Name: " followed by the sample's container.
    EXPECT_NE(info.details.find("Format Name: " + facts.container), std::string::npos);
    EXPECT_EQ(info.has_video, !c.resolution.empty());
    EXPECT_EQ(info.resolution, c.resolution);
    EXPECT_EQ(info.frame_rate, c.frame_rate);
    EXPECT_EQ(info.total_frames, c.total_frames);
    EXPECT_EQ(info.has_audio, !c.sample_rate.empty());
    // rfind from 0 tests for a prefix, because the codec text may carry more after the name; an
    // empty expected prefix always passes.
    EXPECT_EQ(info.audio_codec.rfind(c.audio_codec_start, 0), 0u) << info.audio_codec;
    EXPECT_EQ(info.sample_rate, c.sample_rate);
    EXPECT_EQ(info.channels, c.channels);
    if (info.has_audio) {
      // The bit rate has no fixed expected value; it only has to be filled whenever audio is
      // present.
      EXPECT_FALSE(info.audio_bit_rate.empty());
    }
  }
}

TEST_F(FileInformationTest, LengthsAreShownToTheMillisecond) {
  const std::string clip = Root() + "/long.mkv";
  fixtures::WriteLongLowRateClip(83'500'000, clip);
  const FileInformation info = Read(clip);
  EXPECT_EQ(info.duration, "83.500 Second");
  // 167 frames over 83.5 seconds is two frames a second.
  EXPECT_EQ(info.total_frames, "167");
  // A sample with no known length shows Unknown, the same text that DurationText gives for -1.
  EXPECT_EQ(Read(fixtures::SamplePath(Sample::kNoDuration)).duration, "Unknown");
}

TEST_F(FileInformationTest, FilesThatCannotBeReadSayWhyAndShowNothingElse) {
  for (const std::string& path :
       {fixtures::SamplePath(Sample::kNotMedia), fixtures::SamplePath(Sample::kTruncatedMp4),
        Root() + "/missing.avi"}) {
    SCOPED_TRACE(path);
    // Read skips its task count check here, since info.error is set.
    const FileInformation info = Read(path);
    EXPECT_NE(info.error, "");
    // Even a failed read fills shown_name, so the file can still be named; every other field stays
    // empty or false.
    EXPECT_EQ(info.shown_name, ShortenedSourceName(path));
    EXPECT_EQ(info.duration, "");
    EXPECT_EQ(info.format, "");
    EXPECT_FALSE(info.has_video);
    EXPECT_FALSE(info.has_audio);
    EXPECT_EQ(info.details, "");
  }
}

}  // namespace
}  // namespace korvex::workflow
