// Failures and times at the edges of what a source or an encoder can be: a picture larger than
// the output's encoder takes fails with the size asked for and the encoder's limit, and a WAV
// whose header announces hours where one second follows converts that second with times that
// stay sensible while it runs and at its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "convert_command.h"
#include "fixtures/decoded_media.h"
#include "fixtures/interrupted_media.h"
#include "fixtures/large_picture_media.h"
#include "support/temp_environment.h"

namespace korvex::testing {
namespace {

using nlohmann::json;

struct LargePictureCase {
  const char* name;
  bool raw;
  const char* reason;
};

void PrintTo(const LargePictureCase& c, std::ostream* out) { *out << c.name; }

const LargePictureCase kLargePictureCases[] = {
    {"Mpeg1FormatAsSource", false,
     "the picture size 7680x4320 is larger than the mpeg1video encoder takes (at most "
     "4095x4095)"},
    {"RawH263Plus", true,
     "the picture size 7680x4320 is larger than the h263p encoder takes (at most 2048x1152)"},
};

class LargePictureTest : public TempEnvironment,
                         public ::testing::WithParamInterface<LargePictureCase> {};

TEST_P(LargePictureTest, FailsNamingTheSizeAndTheEncodersLimit) {
  const LargePictureCase& c = GetParam();
  const std::string source = Root() + "/eight_k.mkv";
  fixtures::WriteFlatPictures(7680, 4320, 2, source);
  const std::string folder = Root() + "/converted";
  std::filesystem::create_directories(folder);
  std::vector<std::string> arguments;
  if (c.raw) {
    arguments = {"--raw", "--output-options", "f=avi<CRLF>vcodec=h263p", source,
                 folder + "/raw.avi"};
  } else {
    WriteFile(AppData() + "/korvexavimovconverter.ini",
              "[formatInfo100]\nparaVideoSize=as source\n");
    arguments = {"--format", "100", "--output-dir", folder, source};
  }
  const CommandResult result = RunConvert(arguments, Root());
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
  EXPECT_TRUE(FolderEntries(folder).empty()) << "a failed conversion leaves nothing";
}

INSTANTIATE_TEST_SUITE_P(Encoders, LargePictureTest, ::testing::ValuesIn(kLargePictureCases),
                         [](const auto& info) { return std::string(info.param.name); });

class AnnouncedLengthTest : public TempEnvironment {};

// The header announces 10^10 seconds; the second that follows converts with a warning saying
// where the file ends, and the progress, the time left and the file's description count that
// second, never the announced length or a mark of "no time yet".
TEST_F(AnnouncedLengthTest, WavAnnouncingTenBillionSecondsConvertsTheSecondItHolds) {
  const std::string source = Root() + "/endless.wav";
  fixtures::WriteWavAnnouncingTenBillionSeconds(source);
  const std::string folder = Root() + "/converted";
  const CommandResult result =
      RunConvert({"--format", "200", "--output-dir", folder, source}, Root());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("100%  1 Second"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("done"), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("breaks off at 1.0 s of the 10000000000.0 s it announces"),
            std::string::npos)
      << result.err;
  const fixtures::DecodedAudio sound = fixtures::DecodeAudio(folder + "/endless_(new).mp3");
  ASSERT_FALSE(sound.channels.empty());
  EXPECT_NEAR(static_cast<double>(sound.channels[0].size()) / sound.sample_rate, 1.0, 0.1);

  const CommandResult records = RunConvert(
      {"--format", "200", "--output-dir", Root() + "/records", "--progress", "json", source},
      Root());
  ASSERT_EQ(records.status, 0) << records.err;
  std::istringstream lines(records.out);
  int progress_records = 0;
  for (std::string line; std::getline(lines, line);) {
    const json record = json::parse(line);
    if (record.value("event", "") != "progress") continue;
    ++progress_records;
    // The share is of the second the file holds, not of the length it announces.
    const double seconds = record.at("seconds").get<double>();
    EXPECT_LE(seconds, 1.1) << line;
    EXPECT_NEAR(record.at("percent").get<double>(), std::min(seconds * 100, 100.0), 10) << line;
    if (!record.at("time_left").is_null()) {
      EXPECT_LT(record.at("time_left").get<double>(), 60) << line;
    }
  }
  EXPECT_GT(progress_records, 0) << records.out;

  const CommandResult info = RunConvert({"--info", source}, Root());
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Duration: 00:00:01"), std::string::npos) << info.out;
  EXPECT_EQ(info.out.find("2777777:"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace korvex::testing
