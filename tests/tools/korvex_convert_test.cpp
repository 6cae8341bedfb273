// The headless front end run as a user runs it: a separate process with its own output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert_command.h"
#include "fixtures/sample_media.h"
#include "support/special_files.h"
#include "support/temp_environment.h"

namespace {

using korvex::fixtures::Sample;
using korvex::fixtures::SamplePath;

class KorvexConvertTest : public korvex::testing::TempEnvironment {
 protected:
  korvex::testing::CommandResult Run(const std::vector<std::string>& arguments) {
    return korvex::testing::RunConvert(arguments, Root());
  }
};

// Every file is described; one that cannot be loaded is named on standard error and makes the
// status 1 without hiding the others.
TEST_F(KorvexConvertTest, InfoDescribesEachFile) {
  const std::string avi = SamplePath(Sample::kAviMpeg4Mp3);
  const std::string missing = Root() + "/missing.avi";
  const std::string mp3 = SamplePath(Sample::kTaggedMp3);
  const std::string pipe = Root() + "/pipe.avi";  // without a writer: a read would wait for ever
  korvex::testing::MakeNamedPipe(pipe);

  const auto both = Run({"--info", avi, missing, pipe, mp3});
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.err, "korvex-convert: " + missing +
                          ": No such file or directory\nkorvex-convert: " + pipe +
                          ": Is a named pipe (FIFO), not a regular file or block device\n");
  EXPECT_EQ(both.out.rfind("File Name: " + avi + "\nFormat Name: avi\n", 0), 0u) << both.out;
  EXPECT_NE(both.out.find("\n\nFile Name: " + mp3 + "\nFormat Name: mp3\n"), std::string::npos)
      << both.out;
  // The time base 1152/44100 of the MP3 track, reduced.
  EXPECT_NE(both.out.find("\nStream #1, 32/1225: Audio: mp3"), std::string::npos) << both.out;

  const auto good = Run({"--info", mp3});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.err, "");
  EXPECT_NE(good.out.find("  title           : Korvex Tone\n"), std::string::npos) << good.out;
}

}  // namespace
