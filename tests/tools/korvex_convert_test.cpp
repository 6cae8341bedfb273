// The headless front end run as a user runs it: a separate process with its own output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "convert_command.h"
#include "fixtures/sample_media.h"
#include "support/special_files.h"
#include "support/temp_environment.h"

namespace {

namespace fs = std::filesystem;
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

// "--appdata DIR" before "--info" names the settings folder that is shown, as for a batch.
TEST_F(KorvexConvertTest, InfoShowsTheSettingsFolderGivenWithAppdata) {
  const std::string chosen = Root() + "/chosen";
  const auto result = Run({"--appdata", chosen, "--info"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Settings file:        " + chosen + "/korvexavimovconverter.ini\n"),
            std::string::npos)
      << result.out;
  EXPECT_TRUE(fs::exists(chosen + "/korvexavimovformat.ini"));
}

// Sets an environment variable while it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
};

// Where a copy of the program finds its delivered data, relative to a fresh folder: the
// program's place, the data's place, and KORVEX_DATA_DIR ("" for unset).
struct ProgramLayout {
  const char* name;
  const char* program;
  const char* data_folder;
  const char* data_dir_variable;
};

void PrintTo(const ProgramLayout& layout, std::ostream* out) { *out << layout.name; }

const ProgramLayout kLayouts[] = {
    {"Installed", "bin/korvex-convert", "share/korvex-video-converter", ""},
    {"BesideTheProgram", "korvex-convert", "", ""},
    {"NamedByTheEnvironment", "bin/korvex-convert", "data", "data"},
};

class ProgramDataTest : public KorvexConvertTest,
                        public ::testing::WithParamInterface<ProgramLayout> {};

// A program in any of its places finds its format profiles, copies them into a new settings
// folder and lists every format with its container.
TEST_P(ProgramDataTest, FindsTheDeliveredProfiles) {
  const ProgramLayout& layout = GetParam();
  const std::string prefix = Root() + "/prefix/";
  const std::string program = prefix + layout.program;
  std::string data = prefix + layout.data_folder;
  if (data.ends_with('/')) data.pop_back();
  fs::create_directories(fs::path(program).parent_path());
  fs::copy_file(KORVEX_CONVERT, program);
  fs::create_directories(data);
  fs::copy_file(KORVEX_DELIVERED_FORMATS, data + "/korvexavimovformat.ini");
  std::optional<ScopedEnv> data_dir;
  if (*layout.data_dir_variable)
    data_dir.emplace("KORVEX_DATA_DIR", prefix + layout.data_dir_variable);

  const auto result = korvex::testing::RunProgram(program, {"--info"}, Root());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Delivered profiles:   " + data + "/korvexavimovformat.ini\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("  104  AVI Video (*.avi)  [avi, .avi, video: MPEG-4, audio: MP3]"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(ReadFile(AppData() + "/korvexavimovformat.ini"), ReadFile(KORVEX_DELIVERED_FORMATS));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ProgramDataTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// Format profiles that cannot be read are reported by their file's name, by --info and before
// a batch starts, never as a format code that does not exist.
TEST_F(KorvexConvertTest, UnreadableProfilesAreReportedByName) {
  const std::string profiles = AppData() + "/korvexavimovformat.ini";
  const ScopedEnv no_data("KORVEX_DATA_DIR", Root() + "/no-data");
  const struct {
    const char* what;
    bool folder_in_its_place;
    const char* reason;
  } kCases[] = {
      {"missing", false, "No such file or directory"},
      {"a folder", true, "Is a directory"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(profiles);
    if (c.folder_in_its_place) fs::create_directories(profiles);
    const std::string message =
        "korvex-convert: cannot read the format profiles file " + profiles + ": " + c.reason + "\n";

    const auto info = Run({"--info"});
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.err, message);

    const auto batch =
        Run({"--format", "104", "--output-dir", Root() + "/out", SamplePath(Sample::kWavTone)});
    EXPECT_EQ(batch.status, 2);
    EXPECT_EQ(batch.err.substr(0, batch.err.find('\n') + 1), message);
  }
}

}  // namespace
