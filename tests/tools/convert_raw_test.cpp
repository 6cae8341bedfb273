// korvex-convert --raw run as a user runs it: one conversion from option text alone, in a
// separate process, judged by its exit status, its messages and the file it leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/display.h>
}

#include "convert_command.h"
#include "fixtures/decoded_media.h"
#include "fixtures/sample_media.h"
#include "picture_difference.h"
#include "support/special_files.h"
#include "support/temp_environment.h"

namespace {

using korvex::fixtures::Rgb;
using korvex::fixtures::Sample;
using korvex::fixtures::SamplePath;

using Result = korvex::testing::CommandResult;

class ConvertRawTest : public korvex::testing::TempEnvironment {
 protected:
  // Runs "korvex-convert --raw" with the arguments.
  Result RunRaw(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--raw");
    return korvex::testing::RunConvert(arguments, Root());
  }
};

struct StreamsRead {
  std::string container, video_codec, audio_codec;
  int width = 0, height = 0;
  int video_packets = 0;
};

StreamsRead ReadStreams(const std::string& path) {
  StreamsRead read;
  korvex::fixtures::OpenedMedia media = korvex::fixtures::OpenMedia(path);
  if (!media.input) return read;
  AVFormatContext* input = media.input.get();
  read.container = input->iformat->name;
  int video_index = -1;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVCodecParameters* codec = input->streams[i]->codecpar;
    if (codec->codec_type == AVMEDIA_TYPE_VIDEO && video_index < 0) {
      video_index = static_cast<int>(i);
      read.video_codec = avcodec_get_name(codec->codec_id);
      read.width = codec->width;
      read.height = codec->height;
    } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO && read.audio_codec.empty()) {
      read.audio_codec = avcodec_get_name(codec->codec_id);
    }
  }
  korvex::fixtures::PacketPtr packet{av_packet_alloc()};
  while (av_read_frame(input, packet.get()) >= 0) {
    if (packet->stream_index == video_index) ++read.video_packets;
    av_packet_unref(packet.get());
  }
  return read;
}

struct Conversion {
  const char* name;
  Sample source;
  const char* output_file;
  const char* output_options;
  StreamsRead expected;
};

void PrintTo(const Conversion& conversion, std::ostream* out) { *out << conversion.name; }

// The AVI source holds 50 frames without B-frames, the MP4 source 60 frames with them, and no
// encoder here makes any: one packet per frame shows that no frame was lost or repeated. The
// H.264 decoder gives its held frames at the end all at once, which is no warning.
const Conversion kConversions[] = {
    {"AviScaledWithCrLfSeparators",
     Sample::kAviMpeg4Mp3,
     "out.avi",
     "f=avi<CRLF>vcodec=mpeg4<CRLF>s=160x120<CRLF>acodec=libmp3lame<CRLF>ab=64000",
     {"avi", "mpeg4", "mp3", 160, 120, 50}},
    {"Mp4WithLineFeedSeparators",
     Sample::kAviMpeg4Mp3,
     "out.mp4",
     "f=mp4\nvcodec=libx264\nvpre=ultrafast\nbf=0\nacodec=aac\nab=96000",
     {"mov,mp4,m4a,3gp,3g2,mj2", "h264", "aac", 320, 240, 50}},
    {"FromH264WithBFrames",
     Sample::kMp4H264Aac,
     "out.avi",
     "f=avi<CRLF>vcodec=mpeg4<CRLF>acodec=libmp3lame",
     {"avi", "mpeg4", "mp3", 320, 240, 60}},
    // Without a size asked for, phone video comes out at the size it is shown.
    {"TurnedPhoneVideoUpright",
     Sample::kMp4Rotated270,
     "out.avi",
     "f=avi<CRLF>vcodec=mpeg4<CRLF>acodec=libmp3lame",
     {"avi", "mpeg4", "mp3", 240, 320, 15}},
};

class ConvertRawConversionTest : public ConvertRawTest,
                                 public ::testing::WithParamInterface<Conversion> {};

TEST_P(ConvertRawConversionTest, WritesTheContainerAndCodecsAsked) {
  const Conversion& conversion = GetParam();
  const std::string output = Root() + "/" + conversion.output_file;
  const Result result = RunRaw(
      {"--output-options", conversion.output_options, SamplePath(conversion.source), output});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Not a terminal: one status line per report, the last one with the final figures.
  EXPECT_EQ(result.out.rfind("frame=", 0), 0u) << result.out;
  EXPECT_EQ(result.out.find('\r'), std::string::npos);
  EXPECT_EQ(result.out.back(), '\n');
  const std::string frames = std::to_string(conversion.expected.video_packets);
  EXPECT_NE(result.out.find("frame=" + std::string(5 - frames.size(), ' ') + frames),
            std::string::npos)
      << result.out;

  const StreamsRead read = ReadStreams(output);
  EXPECT_EQ(read.container, conversion.expected.container);
  EXPECT_EQ(read.video_codec, conversion.expected.video_codec);
  EXPECT_EQ(read.audio_codec, conversion.expected.audio_codec);
  EXPECT_EQ(read.width, conversion.expected.width);
  EXPECT_EQ(read.height, conversion.expected.height);
  EXPECT_EQ(read.video_packets, conversion.expected.video_packets);
}

INSTANTIATE_TEST_SUITE_P(Raw, ConvertRawConversionTest, ::testing::ValuesIn(kConversions),
                         [](const auto& info) { return std::string(info.param.name); });

// A copied stream keeps its pictures as stored, and with them the instruction to turn them.
TEST_F(ConvertRawTest, CopiedPhoneVideoKeepsItsTurn) {
  const std::string output = Root() + "/copy.mp4";
  const Result result = RunRaw({"--output-options", "vcodec=copy<CRLF>acodec=copy",
                                SamplePath(Sample::kMp4Rotated90), output});
  ASSERT_EQ(result.status, 0) << result.err;
  korvex::fixtures::OpenedMedia media = korvex::fixtures::OpenMedia(output);
  ASSERT_EQ(media.error, 0);
  const AVStream* video = media.input->streams[0];
  ASSERT_EQ(video->codecpar->codec_type, AVMEDIA_TYPE_VIDEO);
  EXPECT_EQ(video->codecpar->width, 320);
  const uint8_t* matrix = av_stream_get_side_data(video, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
  ASSERT_NE(matrix, nullptr);
  EXPECT_NEAR(av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix)), -90, 0.5);
}

bool Near(Rgb actual, Rgb expected) {
  constexpr int kTolerance = 40;
  return korvex::testing::Near(actual, expected, kTolerance);
}

// The letterbox the application asks for: the scaler makes the picture 320x180 and the pad
// filter adds 30-row black bars above and below it, so the encoder gets 320x240.
TEST_F(ConvertRawTest, LetterboxesWithScaleAndPad) {
  const std::string output = Root() + "/letterbox.avi";
  const Result result = RunRaw({"--output-options",
                                "s=320x180<CRLF>aspect=16:9<CRLF>vf=pad=320:240:0:30<CRLF>"
                                "vcodec=mpeg4<CRLF>qscale=2<CRLF>an=1",
                                SamplePath(Sample::kAviMpeg4Mp3), output});
  ASSERT_EQ(result.status, 0) << result.err;

  const korvex::fixtures::RgbPicture picture = korvex::fixtures::DecodePicture(output, 0);
  ASSERT_EQ(picture.width, 320);
  ASSERT_EQ(picture.height, 240);
  // Source rows 0-119 hold the bars; scaled they fill rows 30-119 of the output.
  EXPECT_TRUE(Near(picture.At(160, 10), {0, 0, 0}));
  EXPECT_TRUE(Near(picture.At(40, 45), {255, 0, 0}));
  EXPECT_TRUE(Near(picture.At(120, 105), {0, 255, 0}));
  EXPECT_TRUE(Near(picture.At(160, 230), {0, 0, 0}));
}

// 10-bit 4:2:2 H.264 at 1920x1080 25 fps (the shape of AVC-Intra 100) into MOV: the muxer
// labels it AVC-Intra and stores no parameter sets, so the encoder's have to travel in the
// stream for the pictures to decode at all.
TEST_F(ConvertRawTest, TenBitHdH264InMovDecodes) {
  const std::string output = Root() + "/camera.mov";
  const Result result = RunRaw({"--output-options",
                                "f=mov<CRLF>vcodec=libx264<CRLF>vpre=ultrafast<CRLF>"
                                "s=1920x1080<CRLF>r=25<CRLF>acodec=pcm_s16le",
                                SamplePath(Sample::kMov422p10Pcm), output});
  ASSERT_EQ(result.status, 0) << result.err;

  const korvex::fixtures::RgbPicture picture = korvex::fixtures::DecodePicture(output, 10);
  ASSERT_EQ(picture.width, 1920);
  ASSERT_EQ(picture.height, 1080);
  for (int bar = 0; bar < 4; ++bar) {
    const Rgb seen = picture.At(1920 * (2 * bar + 1) / 8, 1080 / 4);
    EXPECT_TRUE(Near(seen, korvex::fixtures::kBarColours[bar]))
        << "bar " << bar << ": " << korvex::testing::Text(seen);
  }
  EXPECT_TRUE(Near(picture.At(1920 / 8, 1080 * 7 / 8), {0, 0, 0}));
}

struct Failure {
  const char* name;
  // After --raw; "@" stands for the sample, "@720p" for the long one, "#" for the output.
  std::vector<std::string> arguments;
  const char* message;  // expected on standard error after "korvex-convert: "
};

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

// Each failure leaves its reason on standard error and a non-zero status.
const Failure kFailures[] = {
    {"BadFrameSize", {"--output-options", "f=avi<CRLF>s=abc", "@", "#"}, "Incorrect frame size"},
    {"BadInputOption",
     {"--input-options", "qscale=0", "@", "#"},
     "qscale must be > 0.0 and <= 255"},
    {"MissingInput", {"missing.avi", "#"}, "missing.avi"},
    {"CutShortByTheTimeLimit",
     {"--output-options", "f=avi<CRLF>vcodec=libx264<CRLF>timelimit=1", "@720p", "#"},
     "CPU time limit of 1 seconds exceeded"},
    {"NamedPipeInput",
     {"pipe.avi", "#"},
     "pipe.avi: Is a named pipe (FIFO), not a regular file or block device"},
    {"UnknownOption",
     {"--output-options", "f=avi<CRLF>frobnicate=1", "@", "#"},
     "Unknown option \"frobnicate\""},
    {"LineWithoutEquals",
     {"--output-options", "f=avi<CRLF>vcodec mpeg4", "@", "#"},
     "Invalid option line \"vcodec mpeg4\": name=value expected"},
    {"NegativeDuration",
     {"--output-options", "f=avi<CRLF>t=-3", "@", "#"},
     "Invalid duration for t: -3"},
    {"NoSampleRate",
     {"--output-options", "f=avi<CRLF>ar=0", "@", "#"},
     "Incorrect audio sample rate"},
    {"NegativeBitRate",
     {"--output-options", "f=avi<CRLF>b=-1", "@", "#"},
     "Invalid value \"-1\" for option \"b\""},
    {"NegativeAudioBitRate",
     {"--output-options", "f=avi<CRLF>ab=-1", "@", "#"},
     "Invalid value \"-1\" for option \"ab\""},
};

class ConvertRawFailureTest : public ConvertRawTest,
                              public ::testing::WithParamInterface<Failure> {};

// A failed conversion writes nothing under the output's name: no partial file, and a file
// that was there before keeps what it held. Nothing temporary stays either.
TEST_P(ConvertRawFailureTest, ExitsWithTheReason) {
  const std::string output = Root() + "/failed.avi";
  std::vector<std::string> arguments = GetParam().arguments;
  for (std::string& argument : arguments) {
    if (argument == "@") argument = SamplePath(Sample::kAviMpeg4Mp3);
    if (argument == "@720p") argument = SamplePath(Sample::kAvi720p);
    if (argument == "#") argument = output;
    if (argument == "missing.avi") argument = Root() + "/missing.avi";
    if (argument == "pipe.avi") {
      argument = Root() + "/pipe.avi";
      korvex::testing::MakeNamedPipe(argument);  // no writer: reading it would wait for ever
    }
  }
  for (const bool earlier_result : {false, true}) {
    SCOPED_TRACE(earlier_result ? "over an earlier result" : "into a new file");
    if (earlier_result) WriteFile(output, "an earlier result");
    const Result result = RunRaw(arguments);
    EXPECT_EQ(result.status, 1);
    // Warnings of the libraries may come first; the reason is the last line.
    const size_t last_line = result.err.rfind('\n', result.err.size() - 2);
    EXPECT_EQ(result.err.compare(last_line == std::string::npos ? 0 : last_line + 1, 16,
                                 "korvex-convert: "),
              0)
        << result.err;
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    if (earlier_result) {
      EXPECT_EQ(ReadFile(output), "an earlier result");
    } else {
      EXPECT_FALSE(std::filesystem::exists(output));
    }
    for (const auto& entry : std::filesystem::directory_iterator(Root()))
      EXPECT_FALSE(entry.path().string().ends_with(".part")) << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Raw, ConvertRawFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop signal ends a raw conversion where it is, as it stops a batch: status 1, and the file
// stays playable under its name with nothing temporary beside it.
TEST_F(ConvertRawTest, StopSignalKeepsWhatWasConverted) {
  const std::string output = Root() + "/stopped.avi";
  korvex::testing::RunningConvert run({"--raw", "--output-options", "f=avi<CRLF>vcodec=libx264",
                                       SamplePath(Sample::kAvi720p), output},
                                      Root());
  ASSERT_TRUE(korvex::testing::WaitUntilConverting(run, Root())) << run.Err();
  run.Signal(SIGTERM);
  const std::optional<korvex::testing::CommandResult> result = run.Wait(std::chrono::seconds(120));
  ASSERT_TRUE(result) << "still running after the signal";
  EXPECT_EQ(result->status, 1);
  EXPECT_NE(result->err.find("korvex-convert: the conversion was stopped\n"), std::string::npos)
      << result->err;
  EXPECT_NO_THROW(korvex::fixtures::DecodePicture(output, 0));
  for (const auto& entry : std::filesystem::directory_iterator(Root()))
    EXPECT_FALSE(entry.path().string().ends_with(".part")) << entry.path();
}

// An output that is the input, under its own name or another, is refused before the source is
// touched.
TEST_F(ConvertRawTest, AnOutputThatIsTheInputIsRefusedAndTheSourceKept) {
  const std::string source = Root() + "/x.avi";
  std::filesystem::copy_file(SamplePath(Sample::kAviMpeg4Mp3), source);
  const std::string contents = ReadFile(source);
  for (const std::string& output : {source, Root() + "/./x.avi"}) {
    const Result result = RunRaw({"--output-options", "f=avi", source, output});
    EXPECT_EQ(result.status, 1) << output;
    EXPECT_NE(result.err.find(output + ": the output would overwrite the input " + source),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadFile(source), contents) << output;
  }
}

// Arguments that do not have the raw form get the usage text.
TEST_F(ConvertRawTest, WrongArgumentsShowTheUsage) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"only-one-file"}, {"--output-options", "f=avi", "in.avi"}}) {
    const Result result = RunRaw(arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("korvex-convert --raw [--input-options TEXT]"), std::string::npos);
  }
}

}  // namespace
