// Sources whose video stream cannot give a picture: one that holds no frame, and an MP4 cut
// off before its first picture was complete. The sound that is there converts into a file
// without video, in the batch and in a raw conversion; with nothing else to convert, the run
// fails and says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "convert_command.h"
#include "fixtures/decoded_media.h"
#include "fixtures/interrupted_media.h"
#include "fixtures/odd_media.h"
#include "support/temp_environment.h"

namespace korvex::testing {
namespace {

// One pictureless source and the way it is converted. sound_seconds chooses between the failure
// branch and the branch that reads the output back.
struct Case {
  const char* name;
  std::function<void(const std::string&)> write_source;
  const char* source_extension;
  bool raw;
  double sound_seconds;  // 0: the run must fail
  const char* reason;    // in the failure's text
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Only the two cases with sound expect output, one second of it. A clip without frames and without
// sound, or an MP4 cut off before its first picture, must fail and name the reason.
const Case kCases[] = {
    {"NoFramesBatch", [](const std::string& p) { fixtures::WriteClipWithoutFrames(true, p); },
     "avi", false, 1.0, ""},
    {"NoFramesRaw", [](const std::string& p) { fixtures::WriteClipWithoutFrames(true, p); }, "avi",
     true, 1.0, ""},
    {"NoFramesNoSoundBatch",
     [](const std::string& p) { fixtures::WriteClipWithoutFrames(false, p); }, "avi", false, 0,
     "does not contain any stream: the input's video holds no pictures"},
    {"NoFramesNoSoundRaw", [](const std::string& p) { fixtures::WriteClipWithoutFrames(false, p); },
     "avi", true, 0, "does not contain any stream: the input's video holds no pictures"},
    {"CutMp4Batch", fixtures::WriteCutFastStartMp4, "mp4", false, 0,
     "Nothing was converted: the input's video holds no pictures"},
    {"CutMp4Raw", fixtures::WriteCutFastStartMp4, "mp4", true, 0,
     "Nothing was converted: the input's video holds no pictures"},
};

class PicturelessVideoTest : public TempEnvironment, public ::testing::WithParamInterface<Case> {};

TEST_P(PicturelessVideoTest, ConvertsTheSoundOrSaysThereIsNothing) {
  const Case& c = GetParam();
  const std::string source = Root() + "/source." + c.source_extension;
  c.write_source(source);
  const std::string folder = Root() + "/converted";
  std::filesystem::create_directories(folder);
  // The batch names its output after the source's stem with "_(new)" in the given folder. A raw
  // run writes to the path it is given.
  const std::string output = folder + (c.raw ? "/raw.avi" : "/source_(new).avi");
  // A raw run passes its encoder options as one string joined by <CRLF>. The batch uses format
  // code 104 instead.
  const std::vector<std::string> arguments =
      c.raw ? std::vector<std::string>{"--raw", "--output-options",
                                       "f=avi<CRLF>vcodec=mpeg4<CRLF>acodec=libmp3lame", source,
                                       output}
            : std::vector<std::string>{"--format", "104", "--output-dir", folder, source};
  const CommandResult result = RunConvert(arguments, Root());

  // A failing case stops once the status and the reason are checked. Its output folder is not
  // inspected.
  if (c.sound_seconds == 0) {
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    return;
  }
  ASSERT_EQ(result.status, 0) << result.err;
  // Even a successful run warns on standard error that the video holds no pictures.
  EXPECT_NE(result.err.find("holds no pictures"), std::string::npos) << result.err;
  const fixtures::OpenedMedia media = fixtures::OpenMedia(output);
  ASSERT_TRUE(media.input) << output;
  // There is exactly one stream and it is audio: the pictureless video stream is left out, not
  // written empty.
  ASSERT_EQ(media.input->nb_streams, 1u);
  EXPECT_EQ(media.input->streams[0]->codecpar->codec_type, AVMEDIA_TYPE_AUDIO);
  const fixtures::DecodedAudio sound = fixtures::DecodeAudio(output);
  ASSERT_FALSE(sound.channels.empty());
  const std::vector<double>& left = sound.channels[0];
  // The length is the first channel's sample count over the sample rate. For example, 44100
  // samples at 44100 Hz give 1.0 s, which must lie within 0.1 of sound_seconds.
  EXPECT_NEAR(static_cast<double>(left.size()) / sound.sample_rate, c.sound_seconds, 0.1);
  // A peak above 0.3 shows that the second carries the source's sound, not silence of the right
  // length.
  double loudest = 0;
  for (double sample : left) loudest = std::max(loudest, std::abs(sample));
  EXPECT_GT(loudest, 0.3);
}

// Each instance is named after its case's name field, which is also what PrintTo shows.
INSTANTIATE_TEST_SUITE_P(Sources, PicturelessVideoTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvex::testing
