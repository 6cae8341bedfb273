// DV takes only what DV tape holds: pictures of its two sizes and 2-channel PCM sound. A
// conversion to DV from something else must fail saying what DV requires and what it was
// given, not with the muxer's or encoder's bare "incorrect parameters".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert_command.h"
#include "fixtures/sample_media.h"
#include "support/temp_environment.h"

namespace korvex::testing {
namespace {

using fixtures::Sample;
using fixtures::SamplePath;

class DvRefusalTest : public TempEnvironment {};

TEST_F(DvRefusalTest, SaysWhatDvRequiresAndWhatItWasGiven) {
  struct Case {
    const char* name;
    const char* user_section;  // for the PAL DV format (109); "" keeps the factory values
    std::vector<std::string> arguments;
    const char* given;
  };
  const std::string out = Root() + "/out";
  const Case cases[] = {
      {"sound only",
       "",
       {"--format", "109", "--output-dir", out, SamplePath(Sample::kWavTone)},
       "the source gives no pictures"},
      {"a size DV does not have",
       "[formatInfo109]\nparaVideoEncoder=dvvideo\nparaVideoSize=640x480\n"
       "paraAudioEncoder=pcm_s16le\nparaSampleRate=48000\nparaChannel=2\n",
       {"--format", "109", "--output-dir", out, SamplePath(Sample::kAviMpeg4Mp3)},
       "the pictures are 640x480"},
      {"sound DV does not take",
       "",
       {"--raw", "--output-options",
        "f=dv\nvcodec=dvvideo\ns=720x576\nr=25\nacodec=pcm_s16le\nar=22050\nac=2",
        SamplePath(Sample::kAviMpeg4Mp3), out + "/raw.dv"},
       "the sound would be 2 channels of pcm_s16le at 22050 Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(AppData() + "/korvexavimovconverter.ini", c.user_section);
    const CommandResult result = RunConvert(c.arguments, Root());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("720x576 at 25 (PAL)"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.given), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("incorrect"), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace korvex::testing
