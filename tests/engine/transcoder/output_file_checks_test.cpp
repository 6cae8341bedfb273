// What the transcoder checks of an output's file: it is never one of the inputs, by any name,
// and a failing write says what happened to which file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/transcoder/transcoder.h"
#include "fixtures/sample_media.h"
#include "media_checks.h"

namespace korvex::engine {
namespace {

using fixtures::Sample;
using ::testing::HasSubstr;

class OutputFileChecksTest : public checks::TranscoderTest {};

// The output is refused before it is opened for writing, which would have truncated the source
// it names: the same path, another path to it, a hard link and a symbolic link.
TEST_F(OutputFileChecksTest, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
  const std::string source = Output("source.avi");
  std::filesystem::copy_file(fixtures::SamplePath(Sample::kAviMpeg4Mp3), source);
  const std::string contents = ReadFile(source);
  std::filesystem::create_directory(Output("sub"));
  std::filesystem::create_hard_link(source, Output("hard.avi"));
  std::filesystem::create_symlink(source, Output("symbolic.avi"));
  for (const std::string& output :
       {source, Output("sub/../source.avi"), Output("hard.avi"), Output("symbolic.avi")}) {
    TTranscoder task;
    ASSERT_TRUE(task.AddInput(source));
    EXPECT_FALSE(task.AddOutput(output)) << output;
    EXPECT_EQ(task.ErrorText(), output + ": the output would overwrite the input " + source +
                                    "; choose another output file");
    EXPECT_EQ(ReadFile(source), contents) << output;
  }
}

// A full disk, as /dev/full plays it: the failure names the cause and the file.
TEST_F(OutputFileChecksTest, AFailedWriteSaysWhatHappenedToWhichFile) {
  const checks::ConvertResult result =
      checks::Convert(fixtures::SamplePath(Sample::kAviMpeg4Mp3), "/dev/full", "",
                      "f=avi<CRLF>vcodec=mpeg4<CRLF>acodec=mp2");
  EXPECT_FALSE(result.success);
  EXPECT_THAT(result.error, HasSubstr("No space left on device while writing /dev/full"));
}

}  // namespace
}  // namespace korvex::engine
