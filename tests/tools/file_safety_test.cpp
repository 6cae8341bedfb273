// What korvex-convert does with files that are not what they seem: a temporary output that
// vanishes while it is written, an existing empty output of a failed run, watermark pictures,
// settings and profiles that are pipes or devices, a settings folder that cannot be made or
// filled, and a batch longer than the open-file limit.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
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
using korvex::testing::CommandResult;
using korvex::testing::RunningConvert;

class FileSafetyTest : public korvex::testing::TempEnvironment {
 protected:
  // Runs korvex-convert; a run that does not end within a minute fails the test.
  CommandResult RunBounded(const std::vector<std::string>& arguments,
                           std::optional<size_t> open_file_limit = std::nullopt,
                           std::optional<size_t> file_size_limit = std::nullopt) {
    RunningConvert run(arguments, Root(), file_size_limit, open_file_limit);
    std::optional<CommandResult> result = run.Wait(std::chrono::seconds(60));
    EXPECT_TRUE(result) << "still running after a minute: " << run.Err();
    return result.value_or(CommandResult{});
  }

  std::string Out() const { return Root() + "/out"; }
};

// A conversion whose temporary file goes away while it is written fails and says so; nothing
// is left under the output's name, in the folder nor where the folder went.
TEST_F(FileSafetyTest, AVanishedTemporaryFileFailsTheConversion) {
  const struct {
    const char* name;
    void (*vanish)(const std::string& folder);
  } kCases[] = {
      {"folder removed and made again",
       [](const std::string& folder) {
         fs::remove_all(folder);
         fs::create_directories(folder);
       }},
      {"folder renamed", [](const std::string& folder) { fs::rename(folder, folder + ".old"); }},
      {"file removed by another program",
       [](const std::string& folder) {
         for (const auto& entry : fs::directory_iterator(folder))
           if (entry.path().string().ends_with(".part")) fs::remove(entry.path());
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Out());
    fs::remove_all(Out() + ".old");
    fs::create_directories(Out());
    RunningConvert run({"--raw", "--output-options", "f=avi<CRLF>vcodec=mpeg4",
                        SamplePath(Sample::kAvi720p), Out() + "/clip.avi"},
                       Root());
    ASSERT_TRUE(korvex::testing::WaitUntilConverting(run, Out())) << run.Err();
    c.vanish(Out());
    const std::optional<CommandResult> result = run.Wait(std::chrono::seconds(120));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 1);
    EXPECT_NE(result->err.find("disappeared while it was written"), std::string::npos)
        << result->err;
    EXPECT_TRUE(korvex::testing::FolderEntries(Out()).empty());
    EXPECT_TRUE(korvex::testing::FolderEntries(Out() + ".old").empty());
  }
}

// A failed --raw conversion removes only what it made: an empty file the user had under the
// output's name stays.
TEST_F(FileSafetyTest, AFailedRawConversionKeepsAnExistingEmptyFile) {
  const struct {
    const char* name;
    bool existed;
  } kCases[] = {{"empty file there before", true}, {"nothing there before", false}};
  const std::string output = Root() + "/kept.mp4";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove(output);
    if (c.existed) WriteFile(output, "");
    // MP4 cannot hold PCM sound: the conversion fails once the output was begun.
    const CommandResult result =
        RunBounded({"--raw", "--output-options", "f=mp4<CRLF>acodec=pcm_s16le",
                    SamplePath(Sample::kWavTone), output});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(fs::exists(output), c.existed);
    if (c.existed) {
      EXPECT_EQ(fs::file_size(output), 0u);
    }
    for (const auto& entry : fs::directory_iterator(Root()))
      EXPECT_FALSE(entry.path().string().ends_with(".part")) << entry.path();
  }
}

// Watermark pictures, the settings file and the format profiles are read only when they are
// regular files: a named pipe or an endless device is refused at once with its reason.
TEST_F(FileSafetyTest, PipesAndDevicesAreRefusedAtOnce) {
  const std::string pipe = Root() + "/pipe";
  korvex::testing::MakeNamedPipe(pipe);
  const std::string profiles = AppData() + "/korvexavimovformat.ini";
  const std::string settings = AppData() + "/korvexavimovconverter.ini";
  const std::string tone = SamplePath(Sample::kWavTone);
  const struct {
    const char* name;
    std::string replaced;  // made a named pipe for the case, when not empty
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } kCases[] = {
      {"--image naming a pipe",
       "",
       {"--format", "204", "--output-dir", Out(), "--image", pipe + ",0,0,0,1", tone},
       2,
       "Cannot read the picture " + pipe + ": it is a named pipe, not a regular file"},
      {"--image naming /dev/zero",
       "",
       {"--format", "204", "--output-dir", Out(), "--image", "/dev/zero,0,0,0,1", tone},
       2,
       "Cannot read the picture /dev/zero: it is a character device, not a regular file"},
      {"profiles file a pipe, --info",
       profiles,
       {"--info"},
       1,
       "cannot read the format profiles file " + profiles +
           ": it is a named pipe, not a regular file"},
      {"profiles file a pipe, batch",
       profiles,
       {"--format", "204", "--output-dir", Out(), tone},
       2,
       "cannot read the format profiles file " + profiles +
           ": it is a named pipe, not a regular file"},
      {"settings file a pipe",
       settings,
       {"--format", "204", "--output-dir", Out(), tone},
       2,
       "cannot read the settings file " + settings + ": it is a named pipe, not a regular file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (!c.replaced.empty()) {
      fs::remove(c.replaced);
      korvex::testing::MakeNamedPipe(c.replaced);
    }
    const CommandResult result = RunBounded(c.arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    if (!c.replaced.empty()) fs::remove(c.replaced);
  }
}

// A settings folder that cannot be made, or that cannot take the format profiles (a full disk,
// here a file size limit), is named with the cause.
TEST_F(FileSafetyTest, ASettingsFolderAtFaultIsNamedWithTheCause) {
  WriteFile(Root() + "/a-file", "");
  const std::string under_file = Root() + "/a-file/settings";
  const std::string full = Root() + "/full";
  const struct {
    const char* name;
    std::string folder;
    std::optional<size_t> file_size_limit;
    std::string message;
  } kCases[] = {
      {"cannot be made", under_file, std::nullopt,
       "cannot read the format profiles file " + under_file +
           "/korvexavimovformat.ini: the settings folder " + under_file +
           " cannot be made: Not a directory"},
      {"full", full, 1000,
       "cannot read the format profiles file " + full +
           "/korvexavimovformat.ini: the format profiles cannot be copied into the settings "
           "folder " +
           full + ": File too large"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const CommandResult result =
        RunBounded({"--appdata", c.folder, "--info"}, std::nullopt, c.file_size_limit);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

// A batch of many more files than the process may have open at once converts every one of
// them: a job's files are open only while it runs.
TEST_F(FileSafetyTest, ABatchLongerThanTheOpenFileLimitConvertsEveryFile) {
  constexpr int kFiles = 150;
  constexpr size_t kOpenFileLimit = 96;
  const std::string sources = Root() + "/sources";
  fs::create_directories(sources);
  std::vector<std::string> arguments = {"--format", "204", "--output-dir", Out()};
  for (int i = 0; i < kFiles; ++i) {
    const std::string source = sources + "/tone" + std::to_string(i) + ".wav";
    fs::create_symlink(SamplePath(Sample::kWavTone), source);
    arguments.push_back(source);
  }
  const CommandResult result = RunBounded(arguments, kOpenFileLimit);
  EXPECT_EQ(result.status, 0) << result.err;
  int outputs = 0;
  for (const auto& entry : fs::directory_iterator(Out()))
    outputs += entry.path().string().ends_with("_(new).wav") ? 1 : 0;
  EXPECT_EQ(outputs, kFiles);
}

}  // namespace
