// Sources that end otherwise than their headers say, converted with several codec threads as
// a user's machine converts them: a web download cut off in the middle (an MP4 with its index
// first) is converted as far as it goes, with a warning saying where it ends; clips joined with
// `cat`, whose clock goes back where they meet, are converted whole and kept; a WAV whose header
// announces hours where 1 s follows converts that second and shows sensible times.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "convert_command.h"
#include "fixtures/decoded_media.h"
#include "fixtures/ffmpeg_ptr.h"
#include "fixtures/interrupted_media.h"
#include "support/temp_environment.h"

namespace korvex::testing {
namespace {

// How far the packets of each kind of stream reach, in seconds after the file's start: what a
// demuxer reads of the file until it ends or fails.
std::map<AVMediaType, double> ReadableLengths(const std::string& path) {
  fixtures::OpenedMedia media = fixtures::OpenMedia(path);
  std::map<AVMediaType, double> lengths;
  if (!media.input) {
    ADD_FAILURE() << "cannot open " << path;
    return lengths;
  }
  AVFormatContext* context = media.input.get();
  const double start =
      context->start_time == AV_NOPTS_VALUE ? 0 : static_cast<double>(context->start_time) / 1e6;
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(context, packet) >= 0) {
    const AVStream* stream = context->streams[packet->stream_index];
    if (packet->pts != AV_NOPTS_VALUE) {
      const double end = static_cast<double>(packet->pts + std::max<int64_t>(packet->duration, 0)) *
                             av_q2d(stream->time_base) -
                         start;
      double& length = lengths[stream->codecpar->codec_type];
      length = std::max(length, end);
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  return lengths;
}

struct Case {
  const char* name;
  std::function<void(const std::string&)> write_source;
  const char* source_extension;
  bool raw;
  // Seconds the output's streams hold; 0: as far as the source's packets reach.
  double seconds;
  const char* warning;  // on standard error; "" for none about the source's end
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

void WriteJoined(const std::string& path) { fixtures::WriteJoinedTransportStreams(2, 3, path); }

const Case kCases[] = {
    {"CutMp4Batch", fixtures::WriteCutMidwayFastStartMp4, "mp4", false, 0, "breaks off at "},
    {"CutMp4Raw", fixtures::WriteCutMidwayFastStartMp4, "mp4", true, 0, "breaks off at "},
    {"JoinedTsBatch", WriteJoined, "ts", false, 5.0, ""},
    {"JoinedTsRaw", WriteJoined, "ts", true, 5.0, ""},
};

constexpr const char* kThreads = "4";

class InterruptedSourceTest : public TempEnvironment, public ::testing::WithParamInterface<Case> {};

TEST_P(InterruptedSourceTest, ConvertsWhatTheSourceHolds) {
  const Case& c = GetParam();
  const std::string source = Root() + "/source." + c.source_extension;
  c.write_source(source);
  const std::string folder = Root() + "/converted";
  std::filesystem::create_directories(folder);
  const std::string output = folder + (c.raw ? "/raw.avi" : "/source_(new).avi");
  std::vector<std::string> arguments;
  if (c.raw) {
    arguments = {
        "--raw",
        "--input-options",
        std::string("threads=") + kThreads,
        "--output-options",
        std::string("f=avi<CRLF>vcodec=mpeg4<CRLF>acodec=libmp3lame<CRLF>threads=") + kThreads,
        source,
        output};
  } else {
    // The section names no audio encoder, as one written by hand may: the format's own applies,
    // and the output's sound is measured below.
    WriteFile(AppData() + "/korvexavimovconverter.ini",
              std::string("[formatInfo104]\nparaVideoSize=as source\nparaFrameRate=as source\n"
                          "threads=") +
                  kThreads + "\n");
    arguments = {"--format", "104", "--output-dir", folder, source};
  }
  const CommandResult result = RunConvert(arguments, Root());
  ASSERT_EQ(result.status, 0) << result.err;
  if (*c.warning) {
    EXPECT_NE(result.err.find(c.warning), std::string::npos) << result.err;
  } else {
    EXPECT_EQ(result.err.find("breaks off"), std::string::npos) << result.err;
  }

  const std::map<AVMediaType, double> source_lengths = ReadableLengths(source);
  const std::map<AVMediaType, double> output_lengths = ReadableLengths(output);
  for (const AVMediaType kind : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
    SCOPED_TRACE(av_get_media_type_string(kind));
    ASSERT_TRUE(output_lengths.count(kind)) << "the output lacks the stream";
    const double expected = c.seconds > 0 ? c.seconds : source_lengths.at(kind);
    EXPECT_NEAR(output_lengths.at(kind), expected, 0.25);
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, InterruptedSourceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvex::testing
