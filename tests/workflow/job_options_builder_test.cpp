/*
 * Tests how a job's record, the user's format section and the format's profile become the engine's
 * input and output options, and the picture fit that sizes, crops and pads the frame.
 * BuildJobOptions reads the user's section from the app ini and the profile from the format ini.
 * It takes the source's facts from the loaded probe and fills the output record that OutputFor
 * pre-fills with the job's crop margins. Questions go through the fake dialogs, and values that
 * cannot be used throw JobOptionsError naming the key and the value. FitPicture is also tested
 * alone, with frame sizes and pixel shapes given directly.
 */
#include "workflow/job_options_builder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/library_loader.h"
#include "fixtures/anamorphic_media.h"
#include "fixtures/media_recipe.h"
#include "fixtures/odd_media.h"
#include "fixtures/sample_media.h"
#include "support/fake_dialogs.h"
#include "support/temp_environment.h"
#include "workflow/job_options_picture_fit.h"

namespace korvex::workflow {
namespace {

using fixtures::Sample;
using fixtures::SamplePath;
using platform::DialogResult;

// Matches the [formatInfo7] section that both ini files are written with. Tests passing another
// code read the format ini given at build time instead.
constexpr int kCode = 7;  // the format the tests write their own profile for

// A video format whose lists and fallbacks the rate rules below are read against.
constexpr const char* kVideoProfile =
    "Format=mov\n"
    "VideoBitRate=as source,256,512,1000\n"
    "SampleRate=as source,8000,22050,44100\n"
    "AudioBitRate=as source,32,64,96\n"
    "paraVideoBitRate=768\n"
    "paraSampleRate=22050\n"
    "paraAudioBitRate=48\n";

// A record with only the zoom mode and the four crop margins set. Every other field keeps the
// record's default.
TlvFilesRecord Job(const char* zoom, int top = 0, int left = 0, int bottom = 0, int right = 0) {
  TlvFilesRecord job;
  job.ZoomMode = zoom;
  job.CropTop = top;
  job.CropLeft = left;
  job.CropBottom = bottom;
  job.CropRight = right;
  return job;
}

// The output record as the batch start hands it over: the job's crop margins already in it.
engine::TOutputOptions OutputFor(const TlvFilesRecord& job) {
  engine::TOutputOptions output;
  output.CropTop = job.CropTop;
  output.CropBottom = job.CropBottom;
  output.CropLeft = job.CropLeft;
  output.CropRight = job.CropRight;
  return output;
}

// The two option records that a single build fills.
struct Built {
  engine::TInputOptions input;
  engine::TOutputOptions output;
};

class JobOptionsBuilderTest : public testing::TempEnvironment {
 protected:
  // The media library is loaded from the test root. The default video profile is then written, and
  // tests that need another profile overwrite it.
  void SetUp() override {
    TempEnvironment::SetUp();
    ASSERT_TRUE(probe_.LoadAVLib(Root())) << probe_.LastErrMsg();
    SetProfile(kVideoProfile);
  }
  void TearDown() override {
    // Closes the probe's file and resets the process-wide library loader, so that the next test
    // loads the library afresh.
    probe_.CloseFile();
    engine::TLibraryLoader::Instance().ResetForTesting();
    TempEnvironment::TearDown();
  }

  std::string AppIniPath() const { return AppData() + "/korvexavimovconverter.ini"; }
  std::string FormatIniPath() const { return AppData() + "/korvexavimovformat.ini"; }

  // Each call rewrites the whole file, so the section holds only the keys given.
  void SetProfile(const std::string& keys) { WriteFile(FormatIniPath(), "[formatInfo7]\n" + keys); }
  // Also rewrites the whole app ini: passing "" leaves a section with no keys, which is not the
  // same as no section.
  void SetUserSection(const std::string& keys) {
    WriteFile(AppIniPath(), "[formatInfo7]\n" + keys);
  }

  // An empty format_ini means the test's own profile file. The probe is loaded with the source on
  // each build.
  Built Build(const std::string& source, const TlvFilesRecord& job, int code = kCode,
              const std::string& format_ini = "") {
    Built built;
    built.output = OutputFor(job);
    EXPECT_TRUE(probe_.LoadFile(source)) << probe_.LastErrMsg();
    // The ini files are opened here, at the build, so they read what the test last wrote.
    BuildJobOptions(job, code, built.output, probe_, built.input, dialogs_,
                    platform::IniFile(AppIniPath()),
                    platform::IniFile(format_ini.empty() ? FormatIniPath() : format_ini));
    return built;
  }

  // A one-frame MPEG-4 video of the given size, without sound.
  std::string GeneratedVideo(int width, int height) {
    fixtures::SampleFacts facts;
    facts.width = width;
    facts.height = height;
    facts.frame_rate_num = 25;
    facts.frame_count = 1;
    facts.duration_us = 40000;
    fixtures::MediaRecipe recipe;
    recipe.facts = &facts;
    recipe.muxer = "matroska";
    recipe.video_encoder = "mpeg4";
    recipe.video_qscale = 8;
    const std::string path =
        Root() + "/video_" + std::to_string(width) + "x" + std::to_string(height) + ".mkv";
    fixtures::WriteMedia(recipe, path, "generated video");
    return path;
  }

  // The first audio stream's rate as the probe reports it, in bit/s; the MP3 sample's is checked
  // below to be 128000.
  int SourceAudioBitRate(Sample sample) {
    EXPECT_TRUE(probe_.LoadFile(SamplePath(sample)));
    engine::TAudioStreamInfo info;
    probe_.GetAudioStreamInfo(probe_.FirstAudioStream(), info);
    return info.BitRate;
  }

  engine::TMediaProbe probe_;
  testing::FakeDialogs dialogs_;
};

// A fresh install has no user section for its format: the iPod profile's own defaults apply
// (first frame size, 768 kbit/s, MPEG-4 with AAC at 44100 Hz, 128 kbit/s, stereo, 100 %).
TEST_F(JobOptionsBuilderTest, MissingUserSectionConvertsWithTheDeliveredFactoryDefaults) {
  const Built built =
      Build(SamplePath(Sample::kAviMpeg4Mp3), Job("lbox"), 1, KORVEX_DELIVERED_FORMAT_INI);
  const engine::TOutputOptions& out = built.output;
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(out.VideoCodec, "mpeg4");
  EXPECT_EQ(out.VideoPreset, "");
  EXPECT_FALSE(out.DisableVideo);
  EXPECT_EQ(out.ForceFormat, "ipod");
  EXPECT_EQ(out.VideoBitrate, 768000);
  EXPECT_EQ(out.FrameRate, "") << "the first frame rate entry is \"as source\"";
  EXPECT_EQ(out.FrameSize, "320x240");
  // The aspect is written as the frame's own width:height.
  EXPECT_EQ(out.AspectRatio, "320:240");
  EXPECT_EQ(out.VideoFilters, "") << "the picture fills the frame: no bars to pad";
  EXPECT_EQ(out.AudioCodec, "libfaac");
  EXPECT_FALSE(out.DisableAudio);
  EXPECT_EQ(out.AudioChannels, 2);
  EXPECT_EQ(out.AudioSampleRate, 44100);
  EXPECT_EQ(out.AudioBitrate, 128000);
  EXPECT_EQ(out.AudioVolume, -1) << "100 % leaves the volume unchanged";
  EXPECT_EQ(built.input.ExtOptions, "");
  EXPECT_FALSE(std::filesystem::exists(AppIniPath())) << "the builder writes nothing";
}

TEST_F(JobOptionsBuilderTest, MissingUserSectionOfOtherDeliveredFormats) {
  struct Case {
    int code;
    const char* video_codec;
    const char* video_preset;
    int video_bit_rate;
    const char* audio_codec;
    bool audio_only;
  };
  const Case cases[] = {
      {103, "libx264", "libx264-mp4", 1000000, "libfaac", false},
      {200, "", "", -1, "libmp3lame", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const Built built =
        Build(SamplePath(Sample::kAviMpeg4Mp3), Job("full"), c.code, KORVEX_DELIVERED_FORMAT_INI);
    EXPECT_EQ(built.output.VideoCodec, c.video_codec);
    EXPECT_EQ(built.output.VideoPreset, c.video_preset);
    EXPECT_EQ(built.output.VideoBitrate, c.video_bit_rate);
    EXPECT_EQ(built.output.DisableVideo, c.audio_only);
    EXPECT_EQ(built.input.ExtOptions, c.audio_only ? "vn=1" : "");
    EXPECT_EQ(built.output.FrameSize, c.audio_only ? "" : "320x240");
    EXPECT_EQ(built.output.AudioCodec, c.audio_codec);
    EXPECT_EQ(built.output.AudioSampleRate, 44100);
    EXPECT_EQ(built.output.AudioBitrate, 128000);
    EXPECT_EQ(built.output.AudioVolume, -1);
  }
  EXPECT_TRUE(dialogs_.messages.empty());
}

// A section that exists but holds almost nothing: the keys the profile offers no choice for
// keep the build's own defaults (the size is asked for, 29.97 fps, volume unchanged).
TEST_F(JobOptionsBuilderTest, SectionHoldingOnlyTheVideoEncoderUsesTheKeysDefaults) {
  SetUserSection("paraVideoEncoder=mpeg4\n");
  // The size key is missing, so the build asks about it, and the Yes reply takes 320x240.
  dialogs_.message_replies = {DialogResult::Yes};
  const Built built = Build(SamplePath(Sample::kMkvVideoOnly), Job("full"));
  const engine::TOutputOptions& out = built.output;
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].caption, "Warning");
  EXPECT_EQ(dialogs_.messages[0].text, "Error output Video Size.Use the default size 320x240?");
  EXPECT_EQ(dialogs_.messages[0].buttons, platform::DialogButtons::YesNo);
  EXPECT_EQ(out.VideoCodec, "mpeg4");
  EXPECT_EQ(out.FrameSize, "320x240");
  EXPECT_EQ(out.FrameRate, "29.97");
  EXPECT_EQ(out.VideoBitrate, 768000) << "the profile's first entry, as source, falls back";
  EXPECT_TRUE(out.DisableAudio) << "the profile offers no audio encoder";
  EXPECT_EQ(out.AudioCodec, "");
  EXPECT_EQ(out.AudioVolume, -1) << "a missing volume is the unchanged volume";
}

// A section written by hand or by an older version without some keys: each missing key takes
// the profile's factory default, for sound as for video, so that the sound is not dropped; a
// key stored, even empty, is the user's own choice.
TEST_F(JobOptionsBuilderTest, MissingKeysOfAWrittenSectionTakeTheProfilesDefaults) {
  // The profile now names default list indexes. iVideoBitRate 3 picks 1000 from "as
  // source,256,512,1000", iVideoEncoder 1 picks MPEG-4, iAudioEncoder 1 picks MP3, and iChannel 0
  // picks mono.
  SetProfile(std::string(kVideoProfile) +
             "iVideoBitRate=3\n"
             "VideoEncoder=H264,MPEG-4\niVideoEncoder=1\n"
             "AudioEncoder=AAC,MP3\niAudioEncoder=1\n"
             "Channel=mono 1 channel,stereo 2 channels\niChannel=0\n");
  struct Case {
    const char* user_section;
    const char* video_codec;
    int video_bit_rate;
    const char* audio_codec;
    int channels;
  };
  // A stored key wins over the index: 256 gives 256000, and paraChannel=2 gives stereo. The last
  // case stores an empty audio encoder, which stays empty and turns the sound off rather than
  // taking MP3.
  const Case cases[] = {
      {"paraVideoSize=as source\n", "mpeg4", 1000000, "libmp3lame", 1},
      {"paraVideoSize=as source\nparaVideoEncoder=libx264\nparaVideoBitRate=256\n", "libx264",
       256000, "libmp3lame", 1},
      {"paraVideoSize=as source\nparaAudioEncoder=libfaac\nparaChannel=2\n", "mpeg4", 1000000,
       "libfaac", 2},
      {"paraVideoSize=as source\nparaAudioEncoder=\n", "mpeg4", 1000000, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user_section);
    SetUserSection(c.user_section);
    const Built built = Build(SamplePath(Sample::kAviMpeg4Mp3), Job("full"));
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(built.output.VideoCodec, c.video_codec);
    EXPECT_EQ(built.output.VideoBitrate, c.video_bit_rate);
    EXPECT_EQ(built.output.AudioCodec, c.audio_codec);
    EXPECT_EQ(built.output.DisableAudio, *c.audio_codec == '\0');
    EXPECT_EQ(built.output.AudioChannels, c.channels);
  }
}

TEST_F(JobOptionsBuilderTest, EmptyUserSectionIsAnAudioOnlyConversion) {
  // The default profile names no video encoder, so a section without keys converts sound only
  // (vn=1 on the input), with AAC.
  SetUserSection("");
  const Built built = Build(SamplePath(Sample::kAviMpeg4Mp3), Job("full"));
  EXPECT_TRUE(built.output.DisableVideo);
  EXPECT_EQ(built.output.AudioCodec, "libfaac");
  EXPECT_EQ(built.output.AudioVolume, -1);
  EXPECT_EQ(built.input.ExtOptions, "vn=1");
}

// A written section of a video format that names no video encoder takes the profile's default
// one instead of turning into a sound-only conversion; an encoder stored empty is the user's
// own choice and is kept.
TEST_F(JobOptionsBuilderTest, SectionWithoutAVideoEncoderTakesTheProfilesDefault) {
  // iVideoEncoder 0 makes H264 the profile's default encoder.
  SetProfile(std::string(kVideoProfile) + "VideoEncoder=H264,MPEG-4\niVideoEncoder=0\n");
  struct Case {
    const char* user_section;
    const char* video_codec;
    bool audio_only;
  };
  // A key without the para prefix gives the same result as an empty section. Only a stored empty
  // paraVideoEncoder makes the conversion sound-only.
  const Case cases[] = {
      {"VideoEncoder=H264\n", "libx264", false},
      {"", "libx264", false},
      {"paraVideoEncoder=mpeg4\n", "mpeg4", false},
      {"paraVideoEncoder=\n", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user_section);
    SetUserSection(c.user_section);
    // A No reply is ready for any size question, since these sections set no size.
    dialogs_.message_replies = {DialogResult::No};
    const Built built = Build(SamplePath(Sample::kAviMpeg4Mp3), Job("full"));
    EXPECT_EQ(built.output.VideoCodec, c.video_codec);
    EXPECT_EQ(built.output.DisableVideo, c.audio_only);
    EXPECT_EQ(built.input.ExtOptions, c.audio_only ? "vn=1" : "");
  }
}

TEST_F(JobOptionsBuilderTest, FrameSizeFromTheUsersText) {
  // Text with a number on one side only, with none, or with "As Source" in other letter case
  // raises a warning: Yes takes 320x240, No keeps the 720x576 source. Letters on one side with a
  // number on the other take that side from the source, so "abcx480" gives 720x480. For h263 the
  // cases record 400x300 moving to 704x576 and 200x150 to 352x288, while h263p keeps 400x300.
  struct Case {
    const char* size;
    const char* encoder;
    DialogResult reply;
    bool asked;
    const char* frame;
  };
  // The source is 720x576.
  const Case cases[] = {
      {"640x480", "mpeg4", DialogResult::Ok, false, "640x480"},
      {"640x", "mpeg4", DialogResult::Yes, true, "320x240"},
      {"x480", "mpeg4", DialogResult::No, true, "720x576"},
      {"null", "mpeg4", DialogResult::Yes, true, "320x240"},
      {"", "mpeg4", DialogResult::No, true, "720x576"},
      {"As Source", "mpeg4", DialogResult::No, true, "720x576"},
      {"as source", "mpeg4", DialogResult::Ok, false, "720x576"},
      {"abcx480", "mpeg4", DialogResult::Ok, false, "720x480"},
      {"640xabc", "mpeg4", DialogResult::Ok, false, "640x576"},
      {"400x300", "h263", DialogResult::Ok, false, "704x576"},
      {"200x150", "h263", DialogResult::Ok, false, "352x288"},
      {"352x288", "h263", DialogResult::Ok, false, "352x288"},
      {"160x120", "h263", DialogResult::Ok, false, "160x120"},
      {"100x80", "h263", DialogResult::Ok, false, "100x80"},
      {"640x", "h263", DialogResult::Yes, true, "320x240"},
      {"400x300", "h263p", DialogResult::Ok, false, "400x300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.size) + " " + c.encoder);
    SetUserSection(std::string("paraVideoEncoder=") + c.encoder + "\nparaVideoSize=" + c.size +
                   "\n");
    // Cleared so that the count below is this case's warnings only.
    dialogs_.messages.clear();
    dialogs_.message_replies = {c.reply};
    const Built built = Build(SamplePath(Sample::kTsPal), Job("full"));
    EXPECT_EQ(dialogs_.messages.size(), c.asked ? 1u : 0u);
    EXPECT_EQ(built.output.FrameSize, c.frame);
  }
}

TEST(FitPictureTest, ZoomModes) {
  struct Case {
    const char* name;
    TlvFilesRecord job;
    FrameSizes sizes;
    const char* frame_size;
    const char* aspect;
    const char* filter;
    int crop_top, crop_left, crop_bottom, crop_right;
  };
  // Sizes are the source width and height, then the frame width and height. Letterboxing 1280x720
  // into 640x480 scales to 640x360 and pads (480 − 360) / 2 = 60 rows above it. A 640x480 source
  // into 640x360 becomes 480x360 with (640 − 480) / 2 = 80 columns on the left. With crop margins
  // set, lbox leaves the frame size empty and puts a scale before the pad.
  const Case cases[] = {
      {"full", Job("full"), {1280, 720, 640, 480}, "640x480", "640:480", "", 0, 0, 0, 0},
      {"full cropped",
       Job("full", 8, 10, 12, 14),
       {1280, 720, 640, 480},
       "640x480",
       "640:480",
       "",
       8,
       10,
       12,
       14},
      {"lbox wide",
       Job("lbox"),
       {1280, 720, 640, 480},
       "640x360",
       "640:360",
       "pad=640:480:0:60",
       0,
       0,
       0,
       0},
      {"lbox same", Job("lbox"), {640, 480, 640, 480}, "640x480", "640:480", "", 0, 0, 0, 0},
      {"lbox tall",
       Job("lbox"),
       {640, 480, 640, 360},
       "480x360",
       "480:360",
       "pad=640:360:80:0",
       0,
       0,
       0,
       0},
      {"lbox cropped",
       Job("lbox", 20, 10, 40, 30),
       {1280, 720, 640, 480},
       "",
       "640:360",
       "scale=640:360,pad=640:480:0:60",
       20,
       10,
       40,
       30},
      {"pan wide", Job("pan"), {1280, 720, 640, 480}, "640x480", "640:480", "", 0, 284, 0, 284},
      {"pan wide cropped",
       Job("pan", 0, 100, 0, 100),
       {1280, 720, 640, 480},
       "640x480",
       "640:480",
       "",
       0,
       190,
       0,
       190},
      {"pan tall", Job("pan"), {720, 576, 720, 576}, "720x576", "720:576", "", 152, 0, 152, 0},
      {"pan 4:3", Job("pan"), {640, 480, 320, 240}, "320x240", "320:240", "", 0, 0, 0, 0},
      {"center wide into a taller frame",
       Job("center"),
       {320, 240, 160, 480},
       "160x480",
       "160:480",
       "pad=320:600:0:180:black",
       0,
       0,
       0,
       0},
      {"center wide",
       Job("center"),
       {1280, 720, 640, 480},
       "640x480",
       "640:480",
       "pad=640:480:0:60:black",
       0,
       0,
       0,
       0},
      {"center tall",
       Job("center"),
       {640, 480, 640, 360},
       "480x360",
       "640:360",
       "pad=800:480:80:0:black",
       0,
       0,
       0,
       0},
      {"center same shape",
       Job("center"),
       {640, 480, 320, 240},
       "320x240",
       "320:240",
       "pad=640:480:0:0:black",
       0,
       0,
       0,
       0},
      {"unknown mode", Job("zoom"), {1280, 720, 640, 480}, "", "4:3", "", 0, 0, 0, 0},
  };
  // Each case starts from a 4:3 aspect. Only the unknown zoom mode leaves that aspect, and an
  // empty frame size, as they were.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::TOutputOptions output = OutputFor(c.job);
    output.AspectRatio = "4:3";  // as a disc target leaves it
    EXPECT_EQ(FitPicture(c.job, c.sizes, output), c.filter);
    EXPECT_EQ(output.FrameSize, c.frame_size);
    EXPECT_EQ(output.AspectRatio, c.aspect);
    EXPECT_EQ(output.CropTop, c.crop_top);
    EXPECT_EQ(output.CropLeft, c.crop_left);
    EXPECT_EQ(output.CropBottom, c.crop_bottom);
    EXPECT_EQ(output.CropRight, c.crop_right);
  }
}

// Odd sides, of the source or of the asked frame, in every mode: the frame, the bars and the
// pad come out even (4:2:0 encoders and the pad filter take nothing else), and a 1-pixel side
// becomes 2. The crop margins, odd or not, stay the job's.
TEST(FitPictureTest, OddSidesGiveEvenFramesAndPads) {
  struct Case {
    const char* name;
    TlvFilesRecord job;
    FrameSizes sizes;
    const char* frame_size;
    const char* aspect;
    const char* filter;
    int crop_left;
  };
  // 853 goes down to 852 and 481 to 480, while a 1-pixel side goes up to 2. In "lbox odd crop" the
  // odd left margin of 5 is kept and the picture is scaled to 852x480.
  const Case cases[] = {
      {"full", Job("full"), {853, 480, 853, 480}, "852x480", "852:480", "", 0},
      {"full 1x1", Job("full"), {1, 1, 1, 1}, "2x2", "2:2", "", 0},
      {"lbox same", Job("lbox"), {853, 480, 853, 480}, "852x480", "852:480", "", 0},
      {"lbox 1x1", Job("lbox"), {1, 1, 1, 1}, "2x2", "2:2", "", 0},
      {"lbox odd frame",
       Job("lbox"),
       {1280, 720, 641, 481},
       "640x360",
       "640:360",
       "pad=640:480:0:60",
       0},
      {"lbox odd crop",
       Job("lbox", 3, 5, 7, 9),
       {853, 481, 853, 481},
       "",
       "852:480",
       "scale=852:480",
       5},
      {"pan", Job("pan"), {853, 480, 853, 480}, "852x480", "852:480", "", 188},
      {"center same",
       Job("center"),
       {853, 480, 853, 480},
       "852x480",
       "852:480",
       "pad=852:480:0:0:black",
       0},
      {"center 1x1", Job("center"), {1, 1, 1, 1}, "2x2", "2:2", "pad=2:2:0:0:black", 0},
      {"center tall",
       Job("center"),
       {321, 241, 321, 241},
       "320x240",
       "320:240",
       "pad=322:242:0:0:black",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::TOutputOptions output = OutputFor(c.job);
    EXPECT_EQ(FitPicture(c.job, c.sizes, output), c.filter);
    EXPECT_EQ(output.FrameSize, c.frame_size);
    EXPECT_EQ(output.AspectRatio, c.aspect);
    EXPECT_EQ(output.CropLeft, c.crop_left);
  }
}

// The fits measure the source as it shows (stored width times pixel shape) and write the aspect
// that shows the frame's pixels: PAL 16:9 is 720x576 at 64:45.
TEST(FitPictureTest, PixelShapesAreFittedAsTheyShow) {
  // Each pair is the source's pixel shape, then the frame's. 64:45 pixels make 720x576 show as 720
  // × 64 / 45 = 1024 by 576, which is 16:9.
  const PixelShapes wide_into_square{{64, 45}, {1, 1}};
  const PixelShapes wide_kept{{64, 45}, {64, 45}};
  const PixelShapes square_into_wide{{1, 1}, {64, 45}};
  struct Case {
    const char* name;
    TlvFilesRecord job;
    FrameSizes sizes;
    PixelShapes pixels;
    const char* frame_size;
    const char* aspect;
    const char* filter;
    int crop_left, crop_top;
  };
  // For a 4:3 source into a 16:9 frame, the frame shows 1024x576. A 4:3 picture 576 high shows 768
  // wide, which is 768 × 45 / 64 = 540 stored columns, padded with (720 − 540) / 2 = 90 on each
  // side.
  const Case cases[] = {
      {"lbox into square pixels",
       Job("lbox"),
       {720, 576, 640, 480},
       wide_into_square,
       "640x360",
       "640:360",
       "pad=640:480:0:60",
       0,
       0},
      {"lbox kept", Job("lbox"), {720, 576, 720, 576}, wide_kept, "720x576", "16:9", "", 0, 0},
      {"full kept", Job("full"), {720, 576, 720, 576}, wide_kept, "720x576", "16:9", "", 0, 0},
      {"lbox 4:3 into a 16:9 frame",
       Job("lbox"),
       {640, 480, 720, 576},
       square_into_wide,
       "540x576",
       "4:3",
       "pad=720:576:90:0",
       0,
       0},
      {"lbox 16:9 into a 16:9 frame",
       Job("lbox"),
       {1280, 720, 720, 576},
       square_into_wide,
       "720x576",
       "16:9",
       "",
       0,
       0},
      // Measured as stored (5:4), the top and bottom were cut off a picture that shows 16:9.
      {"pan cuts the sides",
       Job("pan"),
       {720, 576, 640, 480},
       wide_into_square,
       "640x480",
       "640:480",
       "",
       160,
       0},
      {"center kept",
       Job("center"),
       {720, 576, 720, 576},
       wide_kept,
       "720x576",
       "16:9",
       "pad=720:576:0:0:black",
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::TOutputOptions output = OutputFor(c.job);
    // Pixel shapes are passed as a fourth argument, which the earlier fit tests leave out.
    EXPECT_EQ(FitPicture(c.job, c.sizes, output, c.pixels), c.filter);
    EXPECT_EQ(output.FrameSize, c.frame_size);
    EXPECT_EQ(output.AspectRatio, c.aspect);
    EXPECT_EQ(output.CropLeft, c.crop_left);
    EXPECT_EQ(output.CropTop, c.crop_top);
  }
}

TEST(FitPictureTest, EmptySizesCannotBeFitted) {
  engine::TOutputOptions output = OutputFor(Job("lbox"));
  // A zero frame width cannot be fitted.
  EXPECT_THROW(FitPicture(Job("lbox"), {1280, 720, 0, 480}, output), JobOptionsError);
  // Nor can a source with no size.
  EXPECT_THROW(FitPicture(Job("center"), {0, 0, 640, 480}, output), JobOptionsError);
  // Margins of 640 on both sides cut away all 1280 columns.
  const TlvFilesRecord all_cut = Job("pan", 0, 640, 0, 640);
  output = OutputFor(all_cut);
  EXPECT_THROW(FitPicture(all_cut, {1280, 720, 640, 480}, output), JobOptionsError);
}

// The whole road on a generated 1280x720 source: its size from the probe, the crop fields the
// batch start left unset, and a filter that was already there.
TEST_F(JobOptionsBuilderTest, LetterboxAndPanOfAWideSource) {
  const std::string source = GeneratedVideo(1280, 720);
  SetUserSection("paraVideoEncoder=mpeg4\nparaVideoSize=640x480\n");

  Built built;
  // A filter already set before the build is kept, and the fit's pad is joined after it with a
  // comma.
  built.output.VideoFilters = "hflip";
  ASSERT_TRUE(probe_.LoadFile(source)) << probe_.LastErrMsg();
  BuildJobOptions(Job("lbox"), kCode, built.output, probe_, built.input, dialogs_,
                  platform::IniFile(AppIniPath()), platform::IniFile(FormatIniPath()));
  EXPECT_EQ(built.output.FrameSize, "640x360");
  EXPECT_EQ(built.output.AspectRatio, "640:360");
  EXPECT_EQ(built.output.VideoFilters, "hflip,pad=640:480:0:60");
  EXPECT_EQ(built.output.CropTop, 0) << "an unset crop field becomes 0";

  Built panned;
  // The second build reuses the probe as loaded. Pan crops the sides instead of padding, so no
  // filter is added.
  BuildJobOptions(Job("pan"), kCode, panned.output, probe_, panned.input, dialogs_,
                  platform::IniFile(AppIniPath()), platform::IniFile(FormatIniPath()));
  EXPECT_EQ(panned.output.CropLeft, 284);
  EXPECT_EQ(panned.output.CropRight, 284);
  EXPECT_EQ(panned.output.CropTop, 0);
  EXPECT_EQ(panned.output.CropBottom, 0);
  EXPECT_EQ(panned.output.FrameSize, "640x480");
  EXPECT_EQ(panned.output.VideoFilters, "");
  EXPECT_TRUE(dialogs_.messages.empty());
}

// Only DisableVideo is set for the picture; the sound is converted as the user chose.
// A source without video, and one whose video stream holds no frame (its pixel format is
// unknown): no picture to fit, the sound is converted as the format says.
TEST_F(JobOptionsBuilderTest, SourceWithoutVideoInAVideoFormat) {
  // The user's video keys are set but ignored for these sources. The sound keys come through as
  // written, with 64 kbit/s becoming 64000.
  SetUserSection(
      "paraVideoEncoder=mpeg4\nparaVideoSize=640x480\nparaFrameRate=25\nparaVideoBitRate=1000\n"
      "paraAudioEncoder=libfaac\nparaChannel=1\nparaVolume=512\nparaSampleRate=22050\n"
      "paraAudioBitRate=64\n");
  const std::string without_frames = Root() + "/without_frames.avi";
  fixtures::WriteClipWithoutFrames(true, without_frames);
  for (const std::string& source : {SamplePath(Sample::kM4aAudioOnly), without_frames}) {
    SCOPED_TRACE(source);
    const Built built = Build(source, Job("lbox"));
    const engine::TOutputOptions& out = built.output;
    EXPECT_TRUE(out.DisableVideo);
    EXPECT_EQ(out.FrameSize, "");
    EXPECT_EQ(out.AspectRatio, "");
    EXPECT_EQ(out.FrameRate, "");
    EXPECT_EQ(out.VideoBitrate, -1);
    EXPECT_EQ(out.VideoFilters, "");
    EXPECT_EQ(out.ForceFormat, "");
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(built.input.ExtOptions, "");
    EXPECT_FALSE(out.DisableAudio);
    EXPECT_EQ(out.AudioCodec, "libfaac");
    EXPECT_EQ(out.AudioChannels, 1);
    EXPECT_EQ(out.AudioVolume, 512);
    EXPECT_EQ(out.AudioSampleRate, 22050);
    EXPECT_EQ(out.AudioBitrate, 64000);
  }
}

TEST_F(JobOptionsBuilderTest, SourceValueInRange) {
  using Kind = SourceValueKind;
  struct Case {
    Kind kind;
    const char* list;  // nullptr: the key is missing
    int value;
    bool in_range;
  };
  // Bit-rate lists are in kbit/s while the value is in bit/s, so 320 covers 320000 but not 320500.
  // "AS SOURCE" in capitals is still read. A null list leaves the key missing, which covers
  // nothing.
  const Case cases[] = {
      {Kind::kAudioSampleRate, "as source,8000,22050,44100", 32000, true},
      {Kind::kAudioSampleRate, "as source,8000,22050,44100", 48000, false},
      {Kind::kAudioSampleRate, "as source,8000,22050,44100", 8000, true},
      {Kind::kAudioSampleRate, "as source,8000,22050,44100", 44100, true},
      {Kind::kAudioSampleRate, "AS SOURCE,8000,22050,44100", 7999, false},
      {Kind::kAudioSampleRate, "AS SOURCE,8000,22050,44100", 16000, true},
      {Kind::kAudioSampleRate, "22050,44100", 22050, true},
      {Kind::kAudioSampleRate, "22050,44100", 32000, false},
      {Kind::kAudioSampleRate, "22050,44100", 44100, false},
      {Kind::kAudioSampleRate, "as source,44100", 44100, true},
      {Kind::kAudioSampleRate, "44100", 44100, false},
      {Kind::kAudioSampleRate, ",8000,44100", 22050, false},
      {Kind::kAudioSampleRate, "as source,", 44100, false},
      {Kind::kAudioSampleRate, nullptr, 44100, false},
      {Kind::kAudioBitRate, "as source,32,64,320", 128000, true},
      {Kind::kAudioBitRate, "as source,32,64,320", 320000, true},
      {Kind::kAudioBitRate, "as source,32,64,320", 320500, false},
      {Kind::kAudioBitRate, "as source,32,64,320", -1, false},
      {Kind::kVideoBitRate, "as source,256,8000", 9000000, false},
      {Kind::kVideoBitRate, "as source,256,8000", 256000, true},
  };
  // Indexed by the kind's numeric value, so the order must follow SourceValueKind: sample rate,
  // audio bit rate, video bit rate.
  const char* keys[] = {"SampleRate", "AudioBitRate", "VideoBitRate"};
  for (const Case& c : cases) {
    const char* key = keys[static_cast<int>(c.kind)];
    SCOPED_TRACE(std::string(key) + "=" + (c.list ? c.list : "(missing)") + " value " +
                 std::to_string(c.value));
    // A null list writes an empty profile, so the key is missing.
    SetProfile(c.list ? std::string(key) + "=" + c.list + "\n" : "");
    const platform::IniFile format_ini(FormatIniPath());
    EXPECT_EQ(SourceValueInRange(c.kind, c.value, FormatProfile(format_ini, kCode)), c.in_range);
  }
}

TEST_F(JobOptionsBuilderTest, AudioOnlyConversion) {
  // A sound-only format: the container is forced in lower case, video and subtitles are off, and
  // the input gets vn=1.
  SetProfile("Format=FLAC\n");
  SetUserSection("paraChannel=1\nparaVolume=128\n");
  const Built built = Build(SamplePath(Sample::kAviMpeg4Mp3), Job("lbox"));
  const engine::TOutputOptions& out = built.output;
  EXPECT_EQ(out.AudioCodec, "libfaac");
  EXPECT_EQ(out.ForceFormat, "flac");
  EXPECT_EQ(out.AudioChannels, 1);
  EXPECT_EQ(out.AudioVolume, 128);
  EXPECT_EQ(out.AudioSampleRate, 44100);
  EXPECT_EQ(out.AudioBitrate, 128000);
  EXPECT_EQ(built.input.ExtOptions, "vn=1");
  EXPECT_TRUE(out.DisableVideo);
  EXPECT_TRUE(out.DisableSubtitle);
  EXPECT_FALSE(out.DisableAudio);
  EXPECT_EQ(out.FrameSize, "");
  EXPECT_EQ(out.VideoFilters, "") << "no picture to fit";
  EXPECT_EQ(out.VideoBitrate, -1);
}

TEST_F(JobOptionsBuilderTest, AudioOnlyContainerIsForcedForSomeFormats) {
  // The formats whose container is forced, each in lower case. The others leave ForceFormat empty.
  const std::pair<const char*, const char*> cases[] = {
      {"FLAC", "flac"}, {"matroska", "matroska"},
      {"Amr", "amr"},   {"avi", "avi"},
      {"mp3", ""},      {"mov", ""},
      {"null", ""},
  };
  SetUserSection("paraAudioEncoder=flac\n");
  for (const auto& [format, forced] : cases) {
    SCOPED_TRACE(format);
    SetProfile(std::string("Format=") + format + "\n");
    EXPECT_EQ(Build(SamplePath(Sample::kAviMpeg4Mp3), Job("full")).output.ForceFormat, forced);
  }
}

// The user's value; else, for "as source" or text that is no number, the source's value when
// the profile's list covers it; else the profile's fallback.
TEST_F(JobOptionsBuilderTest, SampleRateRule) {
  struct Case {
    const char* user;  // nullptr: the key is missing and takes the profile's first entry
    Sample source;
    const char* fallback;
    int rate;
  };
  // The MP3 AVI sample's 44100 Hz lies within the 8000–44100 list and is used. The H.264 sample's
  // rate takes the fallback, and so does the video-only sample, which has no sound. A stored 0 or
  // an "As Source" fallback gives -1.
  const Case cases[] = {
      {"32000", Sample::kAviMpeg4Mp3, "22050", 32000},
      {nullptr, Sample::kMp4H264Aac, "22050", 22050},
      {nullptr, Sample::kAviMpeg4Mp3, "22050", 44100},
      {"0", Sample::kAviMpeg4Mp3, "22050", -1},
      {"as source", Sample::kAviMpeg4Mp3, "22050", 44100},
      {"abc", Sample::kAviMpeg4Mp3, "22050", 44100},
      {"as source", Sample::kMp4H264Aac, "22050", 22050},
      {"as source", Sample::kMp4H264Aac, "As Source", -1},
      {"as source", Sample::kMkvVideoOnly, "16000", 16000},
      {"As Source", Sample::kAviMpeg4Mp3, "22050", 44100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user ? c.user : "(missing)") + " " + fixtures::SampleName(c.source));
    SetProfile(std::string("SampleRate=as source,8000,22050,44100\nparaSampleRate=") + c.fallback +
               "\n");
    SetUserSection(c.user ? std::string("paraSampleRate=") + c.user + "\n" : "");
    EXPECT_EQ(Build(SamplePath(c.source), Job("full")).output.AudioSampleRate, c.rate);
  }
}

TEST_F(JobOptionsBuilderTest, AudioBitRateRule) {
  // The source's 128 kbit/s is checked first, because the "as source" cases below expect exactly
  // that value.
  const int source_rate = SourceAudioBitRate(Sample::kAviMpeg4Mp3);
  ASSERT_EQ(source_rate, 128000);
  struct Case {
    const char* user;
    const char* list;
    const char* fallback;
    int bit_rate;
  };
  // Against a 32–64 list, 128 kbit/s is out of range and takes the 48 fallback; against 32–320 it
  // is kept. Fractions count in kbit/s, so 96.5 gives 96500. A blank or "as source" fallback gives
  // -1.
  const Case cases[] = {
      {"96", "as source,32,64", "48", 96000},
      {"96.5", "as source,32,64", "48", 96500},
      {"0", "as source,32,64", "48", -1},
      {"as source", "as source,32,64", "48", 48000},
      {"as source", "as source,32,320", "48", source_rate},
      {"fast", "as source,32,320", "48", source_rate},
      {"as source", "as source,32,64", "56.7", 56700},
      {"as source", "as source,32,64", " ", -1},
      {"as source", "as source,32,64", "as source", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " list " + c.list + " fallback " + c.fallback);
    SetProfile(std::string("AudioBitRate=") + c.list + "\nparaAudioBitRate=\"" + c.fallback +
               "\"\n");
    SetUserSection(std::string("paraAudioBitRate=") + c.user + "\n");
    EXPECT_EQ(Build(SamplePath(Sample::kAviMpeg4Mp3), Job("full")).output.AudioBitrate, c.bit_rate);
  }
}

TEST_F(JobOptionsBuilderTest, VideoBitRateRule) {
  // The sample's own video rate must lie between 1 and 1000 kbit/s, so the last case's "as source"
  // can take it.
  ASSERT_TRUE(probe_.LoadFile(SamplePath(Sample::kMp4H264Aac)));
  engine::TVideoStreamInfo info;
  probe_.GetVideoStreamInfo(probe_.FirstVideoStream(), info);
  ASSERT_GT(info.BitRate, 1000);
  ASSERT_LT(info.BitRate, 1000000);
  struct Case {
    const char* user;
    const char* list;
    int bit_rate;
  };
  // A fractional video rate such as 1.5 falls back to 768 kbit/s, unlike the audio rule, which
  // keeps 96.5.
  const Case cases[] = {
      {"2000", "as source,256,512", 2000000},          {"0", "as source,256,512", -1},
      {"as source", "as source,256,512", 768000},      {"1.5", "as source,256,512", 768000},
      {"as source", "as source,1,1000", info.BitRate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " list " + c.list);
    SetProfile(std::string("VideoBitRate=") + c.list + "\nparaVideoBitRate=768\n");
    SetUserSection(std::string("paraVideoEncoder=mpeg4\nparaVideoSize=as source\n") +
                   "paraVideoBitRate=" + c.user + "\n");
    EXPECT_EQ(Build(SamplePath(Sample::kMp4H264Aac), Job("full")).output.VideoBitrate, c.bit_rate);
  }
}

TEST_F(JobOptionsBuilderTest, ChannelsAndVolume) {
  struct Case {
    bool video;
    const char* channel;
    const char* volume;
    int channels;
    int audio_volume;
  };
  // Without a video encoder, channels of 0 or text give -1; with one, 0 and -2 stay as written.
  // Volume 256 gives -1, the unchanged volume. Other numbers pass through, and "0256" reads as
  // 256.
  const Case cases[] = {
      {false, "as source", "256", -1, -1},
      {false, "1", "64", 1, 64},
      {false, "0", "0", -1, 0},
      {false, "abc", "1024", -1, 1024},
      {true, "as source", "256", -1, -1},
      {true, "2", "320", 2, 320},
      {true, "0", "0256", 0, 256},
      {true, "-2", "-5", -2, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.video ? "video " : "audio ") + c.channel + " " + c.volume);
    SetUserSection(std::string(c.video ? "paraVideoEncoder=mpeg4\nparaVideoSize=as source\n" : "") +
                   "paraChannel=" + c.channel + "\nparaVolume=" + c.volume + "\n");
    const Built built = Build(SamplePath(Sample::kAviMpeg4Mp3), Job("full"));
    EXPECT_EQ(built.output.AudioChannels, c.channels);
    EXPECT_EQ(built.output.AudioVolume, c.audio_volume);
  }
}

// The error must name the key and quote its value. A fractional volume is refused, as are a
// non-numeric fallback that "as source" reaches and an audio rate of 3000000.
TEST_F(JobOptionsBuilderTest, ValuesThatCannotBeUsedEndTheBuildNamingKeyAndValue) {
  struct Case {
    const char* user;
    const char* profile_extra;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"paraVolume=loud\n", "", "paraVolume", "loud"},
      {"paraVideoEncoder=mpeg4\nparaVideoSize=as source\nparaVolume=1.5\n", "", "paraVolume",
       "1.5"},
      {"paraSampleRate=as source\n", "paraSampleRate=high\n", "paraSampleRate", "high"},
      {"paraAudioBitRate=as source\n", "paraAudioBitRate=many\n", "paraAudioBitRate", "many"},
      {"paraAudioBitRate=3000000\n", "", "paraAudioBitRate", "3000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    // Sample-rate and bit-rate lists are given so that "as source" has a list to check before it
    // reaches the fallback keys.
    SetProfile(std::string("Format=mov\nSampleRate=8000,22050\nAudioBitRate=32,64\n") +
               c.profile_extra);
    SetUserSection(c.user);
    // The build must throw, and getting past it fails the case.
    try {
      Build(SamplePath(Sample::kMp4H264Aac), Job("full"));
      ADD_FAILURE() << "no error";
    } catch (const JobOptionsError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(c.key), std::string::npos) << message;
      EXPECT_NE(message.find(std::string("\"") + c.value + "\""), std::string::npos) << message;
    }
  }
}

// The aspect ratio of a disc target stays only when the job's zoom mode is none of the four.
TEST_F(JobOptionsBuilderTest, DiscTargets) {
  struct Case {
    const char* format;
    const char* size;
    int target;
    int norm;
    const char* aspect;
  };
  // Target 3, 1 and 2 go with the DVD, VCD and SVCD formats, and norm 1 and 2 with PAL and NTSC,
  // with the name read in any letter case. A DVD keeps 16:9 only at its own norm's size (720x480
  // for NTSC, 720x576 for PAL).
  const Case cases[] = {
      {"ntsc-dvd", "720x480", 3, 2, "16:9"}, {"ntsc-dvd", "720x576", 3, 2, "4:3"},
      {"PAL-DVD", "720x576", 3, 1, "16:9"},  {"pal-dvd", "720x480", 3, 1, "4:3"},
      {"ntsc-vcd", "720x480", 1, 2, "4:3"},  {"pal-vcd", "352x288", 1, 1, "4:3"},
      {"ntsc-svcd", "480x480", 2, 2, "4:3"}, {"pal-svcd", "480x576", 2, 1, "4:3"},
      {"mpeg", "720x576", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.size);
    SetProfile(std::string("Format=") + c.format + "\n");
    SetUserSection(std::string("paraVideoEncoder=mpeg1video\nparaVideoSize=") + c.size + "\n");
    // "keep" is none of the four zoom modes, so the disc target's aspect stays.
    const Built built = Build(SamplePath(Sample::kAviMpeg4Mp3), Job("keep"));
    EXPECT_EQ(built.output.Target, c.target);
    EXPECT_EQ(built.output.TargetNorm, c.norm);
    EXPECT_EQ(built.output.AspectRatio, c.aspect);
  }
  SetProfile("Format=pal-dvd\n");
  SetUserSection("paraVideoEncoder=mpeg1video\nparaVideoSize=720x576\n");
  const Built letterboxed = Build(SamplePath(Sample::kTsPal), Job("lbox"));
  // The source shows 4:3 (720x576 at 16:15): the fit's aspect, not the 16:9 of the size.
  EXPECT_EQ(letterboxed.output.AspectRatio, "4:3") << "the zoom mode sets its own aspect";
}

// Which frame each kind of output gives an anamorphic or square source, and the aspect that
// shows it: formats that write the pixel shape keep the source's pixels at "as source",
// MPEG-1 squares them at the width shown, a chosen size has square pixels, and DV and DVD
// frames show 4:3 or 16:9, whichever the source is nearer.
TEST_F(JobOptionsBuilderTest, FramesKeepTheShownShapeOfTheSource) {
  const std::string wide_pal = Root() + "/wide_pal.mpg";
  // The first anamorphic clip, which the cases expect to show as 720x576 at 16:9.
  fixtures::WriteAnamorphicClip(fixtures::AnamorphicClips()[0], wide_pal);
  const std::string square_4x3 = SamplePath(Sample::kAviMpeg4Mp3);
  const std::string square_16x9 = SamplePath(Sample::kAvi720p);
  struct Case {
    const char* name;
    const std::string& source;
    const char* encoder;
    const char* size;
    const char* zoom;
    const char* frame;
    const char* aspect;
    const char* filter;
  };
  // MPEG-1 squares the pixels at the shown width: 720 × 64 / 45 = 1024, giving 1024x576. A chosen
  // 640x480 letterboxes the 16:9 picture to 640x360.
  const Case cases[] = {
      {"mpeg4 as source", wide_pal, "mpeg4", "as source", "lbox", "720x576", "16:9", ""},
      {"mpeg4 as source full", wide_pal, "mpeg4", "as source", "full", "720x576", "16:9", ""},
      {"mpeg1 as source", wide_pal, "mpeg1video", "as source", "lbox", "1024x576", "1024:576", ""},
      {"square as source", square_4x3, "mpeg4", "as source", "lbox", "320x240", "320:240", ""},
      {"chosen size", wide_pal, "mpeg4", "640x480", "lbox", "640x360", "640:360",
       "pad=640:480:0:60"},
      {"DV PAL 16:9", wide_pal, "dvvideo", "720x576", "lbox", "720x576", "16:9", ""},
      {"DV PAL 4:3", square_4x3, "dvvideo", "720x576", "lbox", "720x576", "4:3", ""},
      {"DV NTSC 16:9", square_16x9, "dvvideo", "720x480", "lbox", "720x480", "16:9", ""},
      {"DVD NTSC 16:9", wide_pal, "mpeg2video", "720x480", "lbox", "720x480", "16:9", ""},
      {"DVD PAL 4:3", square_4x3, "mpeg2video", "720x576", "lbox", "720x576", "4:3", ""},
      {"DVD 4:3 of a 16:9 crop", wide_pal, "mpeg2video", "720x576", "full", "720x576", "4:3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUserSection(std::string("paraVideoEncoder=") + c.encoder + "\nparaVideoSize=" + c.size +
                   "\n");
    // The last case keeps the middle of the wide picture, which shows 4:3.
    const TlvFilesRecord job =
        std::string(c.name) == "DVD 4:3 of a 16:9 crop" ? Job(c.zoom, 0, 90, 0, 90) : Job(c.zoom);
    const Built built = Build(c.source, job);
    EXPECT_EQ(built.output.FrameSize, c.frame);
    EXPECT_EQ(built.output.AspectRatio, c.aspect);
    EXPECT_EQ(built.output.VideoFilters, c.filter);
  }
}

TEST_F(JobOptionsBuilderTest, VideoEncodersPresetsAndContainers) {
  struct Case {
    const char* encoder;
    const char* format;
    const char* codec;
    const char* preset;
    int target;
    int norm;
    const char* forced;
  };
  // Encoder names are matched as written, so "MPEG4" and "wmv3" give no codec. x264 takes a preset
  // named after the format, or the mp4 one otherwise. Some formats are forced as the container in
  // their own letter case, such as PSP and MOV.
  const Case cases[] = {
      {"libx264", "PSP", "libx264", "libx264-psp", 0, 0, "PSP"},
      {"libx264", "ipod", "libx264", "libx264-ipod", 0, 0, "ipod"},
      {"libx264", "ps3", "libx264", "libx264-ps3", 0, 0, ""},
      {"libx264", "mp4", "libx264", "libx264-mp4", 0, 0, ""},
      {"libx264", "null", "libx264", "libx264-mp4", 0, 0, ""},
      {"mpeg2video", "mpeg", "mpeg2video", "", 3, 0, ""},
      {"mpeg2video", "pal-vcd", "mpeg2video", "", 3, 1, ""},
      {"mpeg4", "MOV", "mpeg4", "", 0, 0, "MOV"},
      {"wmv2", "asf", "wmv2", "", 0, 0, "asf"},
      {"h263p", "3gp", "h263p", "", 0, 0, "3gp"},
      {"MPEG4", "mpegts", "", "", 0, 0, "mpegts"},
      {"wmv3", "avi", "", "", 0, 0, "avi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.encoder) + " " + c.format);
    SetProfile(std::string("Format=") + c.format + "\n");
    SetUserSection(std::string("paraVideoEncoder=") + c.encoder +
                   "\nparaVideoSize=352x288\nparaAudioEncoder=mp2\n");
    const Built built = Build(SamplePath(Sample::kAviMpeg4Mp3), Job("full"));
    EXPECT_EQ(built.output.VideoCodec, c.codec);
    EXPECT_EQ(built.output.VideoPreset, c.preset);
    EXPECT_EQ(built.output.Target, c.target);
    EXPECT_EQ(built.output.TargetNorm, c.norm);
    EXPECT_EQ(built.output.ForceFormat, c.forced);
  }
}

TEST_F(JobOptionsBuilderTest, FrameRateAndSoundOfAVideoConversion) {
  struct Case {
    const char* frame_rate;  // nullptr: the key is missing
    const char* audio_encoder;
    const char* expected_rate;
    const char* expected_codec;
    bool audio_disabled;
  };
  // libamr_nb is passed on as libopencore_amrnb, and an empty or blank encoder turns the sound
  // off. A missing frame rate gives 29.97, while "as source", 0 and other text give none.
  const Case cases[] = {
      {"25", "mp2", "25", "mp2", false},
      {"23.976", "libamr_nb", "23.976", "libopencore_amrnb", false},
      {nullptr, "libmp3lame", "29.97", "libmp3lame", false},
      {"as source", " ", "", " ", true},
      {"0", "", "", "", true},
      {"fast", "ac3", "", "ac3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.frame_rate ? c.frame_rate : "(missing)") + " '" + c.audio_encoder +
                 "'");
    SetUserSection(std::string("paraVideoEncoder=mpeg4\nparaVideoSize=as source\n") +
                   (c.frame_rate ? std::string("paraFrameRate=") + c.frame_rate + "\n" : "") +
                   "paraAudioEncoder=\"" + c.audio_encoder + "\"\n");
    const Built built = Build(SamplePath(Sample::kAviMpeg4Mp3), Job("full"));
    EXPECT_EQ(built.output.FrameRate, c.expected_rate);
    EXPECT_EQ(built.output.AudioCodec, c.expected_codec);
    EXPECT_EQ(built.output.DisableAudio, c.audio_disabled);
  }
}

// A format's own options go to the engine as option lines after the user's values, and its
// picture filter follows the fit to the frame; a job without pictures takes neither, and a
// value that holds no name=value pairs stops the start with the reason.
TEST_F(JobOptionsBuilderTest, TheProfilesVideoOptionsAndFilterFollowTheUsersValues) {
  // VideoOptions holds space-separated name=value pairs. PictureFilter is a filter graph joined
  // after the fit's own filter.
  SetProfile(std::string(kVideoProfile) +
             "VideoOptions=vtag=hvc1  pix_fmt=yuv420p\n"
             "PictureFilter=split[a][b];[a]palettegen[p];[b][p]paletteuse\n");
  SetUserSection("paraVideoEncoder=libx265\nparaVideoSize=640x360\nparaZoom=lbox\n");
  const Built video = Build(SamplePath(Sample::kAviMpeg4Mp3), Job("lbox"));
  EXPECT_EQ(video.output.VideoCodec, "libx265");
  // The double space is a single separator, and the pairs come out one per line.
  EXPECT_NE(video.output.ExtOptions.find("vtag=hvc1\npix_fmt=yuv420p"), std::string::npos)
      << video.output.ExtOptions;
  EXPECT_TRUE(video.output.VideoFilters.starts_with("pad=") ||
              video.output.VideoFilters.starts_with("scale="))
      << video.output.VideoFilters;
  EXPECT_TRUE(video.output.VideoFilters.ends_with(",split[a][b];[a]palettegen[p];[b][p]paletteuse"))
      << video.output.VideoFilters;

  // A sound-only source takes neither the profile's options nor its filter.
  const Built sound = Build(SamplePath(Sample::kM4aAudioOnly), Job("lbox"));
  EXPECT_TRUE(sound.output.DisableVideo);
  EXPECT_EQ(sound.output.ExtOptions.find("vtag"), std::string::npos) << sound.output.ExtOptions;

  // A word without '=', an empty name, and one bad word among good pairs each end the build with
  // an error naming VideoOptions.
  for (const char* bad : {"vtag", "=hvc1", "preset=fast vtag"}) {
    SCOPED_TRACE(bad);
    SetProfile(std::string(kVideoProfile) + "VideoOptions=" + bad + "\n");
    try {
      Build(SamplePath(Sample::kAviMpeg4Mp3), Job("lbox"));
      ADD_FAILURE() << "no error";
    } catch (const JobOptionsError& error) {
      EXPECT_NE(std::string(error.what()).find("VideoOptions"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace korvex::workflow
