/*
 * Tests the job-list commands that add media files by path, through the Add dialog or by dropping,
 * and the command that clears the list. SetUp loads the converter's media library from the test
 * root. It then builds the settings object over the app's ini and points its output folder at
 * Root()/out, so proposed destinations are checked against that folder. The Add helper bundles the
 * converter, settings, format ini and fake dialogs that every command takes. The fake dialogs
 * replay scripted replies and record what each dialog was shown with, which the tests inspect
 * afterwards.
 */
#include "workflow/job_list_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "fixtures/sample_media.h"
#include "platform/app_paths.h"
#include "support/fake_dialogs.h"
#include "support/temp_environment.h"
#include "workflow/format_profile.h"

namespace korvex::workflow {
namespace {

namespace fs = std::filesystem;
using fixtures::Sample;

// Writes the low `bytes` bytes of `value`, least significant first, as WAV headers store them:
// 16000 with 4 bytes gives 0x80, 0x3E, 0x00, 0x00.
void PutLE(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A silent PCM WAV file of exactly `seconds` (8000 Hz, mono, 16 bits): its length follows from
// its size.
void WriteSilentWav(const std::string& path, double seconds) {
  // Samples times 2 bytes each. The cast drops any fraction of a sample before the doubling, so 2
  // seconds gives 16000 samples and 32000 bytes.
  const uint32_t data_bytes = static_cast<uint32_t>(seconds * 8000) * 2;
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  // The RIFF size counts everything after this field: 4 bytes of WAVE, the 8-byte fmt header and
  // its 16-byte body, and the 8-byte data header make 36, then the samples.
  PutLE(out, 36 + data_bytes, 4);
  out.write("WAVEfmt ", 8);
  // The fmt body is 16 bytes: format tag, channels, sample rate, byte rate (8000 × 2 = 16000),
  // block align (2) and bits per sample.
  PutLE(out, 16, 4);
  PutLE(out, 1, 2);  // PCM
  PutLE(out, 1, 2);  // mono
  PutLE(out, 8000, 4);
  PutLE(out, 16000, 4);
  PutLE(out, 2, 2);
  PutLE(out, 16, 2);
  out.write("data", 4);
  PutLE(out, data_bytes, 4);
  // Zero samples are silence. The file's length is the data size over the 16000 bytes per second,
  // so the probe should report exactly `seconds`.
  out << std::string(data_bytes, '\0');
}

class JobListCommandsTest : public testing::TempEnvironment {
 protected:
  void SetUp() override {
    TempEnvironment::SetUp();
    ASSERT_TRUE(converter.LoadAVLib(Root())) << converter.LastErrMsg();
    // The settings object can only be made once TempEnvironment::SetUp has created AppData(),
    // which is why it is an optional emplaced here.
    settings.emplace(AppData() + "/" + platform::kAppIniName);
    // Destinations are proposed inside this folder, so tests can make names there "taken" by
    // writing files into it.
    settings->Ini().WriteString("settings", "OutPutDir", Root() + "/out");
  }

  // A copy of a sample under a name of the test's choosing.
  std::string Copy(Sample sample, const std::string& name) {
    const std::string path = Root() + "/" + name;
    // Each test must pick distinct names, because copy_file with default options reports an error
    // when the target already exists.
    fs::copy_file(fixtures::SamplePath(sample), path);
    return path;
  }

  int Add(const std::vector<std::string>& paths) {
    // Returns how many rows the call added, not how many paths it was given.
    return AddFilesToJobList(list, paths, {converter, *settings, format_ini, dialogs});
  }

  engine::TMediaConverter converter;
  std::optional<AppSettings> settings;  // made once the test's folders exist
  platform::IniFile format_ini{KORVEX_DELIVERED_FORMAT_INI};
  testing::FakeDialogs dialogs;
  JobList list;
};

TEST_F(JobListCommandsTest, NewMediaFilesAreListedOnceAndTheRestPassedOverSilently) {
  const std::string clip = Copy(Sample::kAviMpeg4Mp3, "holiday.avi");
  const std::string upper = Copy(Sample::kAviMpeg4Mp3, "HOLIDAY.avi");
  const std::string text = Copy(Sample::kNotMedia, "notes.avi");
  fs::create_directory(Root() + "/folder.avi");
  // Format 1's zoom setting, written here, is copied into each new record, as row 1's ZoomMode
  // shows.
  settings->Ini().WriteString(FormatSectionName(1), "parazoom", "pan");

  // Of the five paths, the folder and the non-media file are skipped, and the second `clip`
  // repeats one already taken in this call. That leaves clip and upper, so 2.
  EXPECT_EQ(Add({clip, Root() + "/folder.avi", text, clip, upper}), 2);
  EXPECT_EQ(Add({clip}), 0);  // already listed

  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Row(0).Caption, clip);
  EXPECT_EQ(list.Row(1).Caption, upper);  // another letter case is another path
  // The sample runs 2 seconds. A new, untrimmed row shows the same value for its length and its
  // trimmed length.
  EXPECT_EQ(list.Row(0).Length, "2");
  EXPECT_EQ(list.Row(0).TrimmedLength, "2");
  // The source's stem gets `_(new)` and the format's `_ipod` suffix, with an .mp4 extension, and
  // is named without its folder.
  EXPECT_EQ(list.Row(0).Destination, "holiday_(new)_ipod.mp4");
  EXPECT_EQ(list.Row(0).Progress, "");
  EXPECT_TRUE(list.Row(1).Checked);
  EXPECT_EQ(list.Record(1).SourceFile, upper);
  EXPECT_EQ(list.Record(1).ZoomMode, "pan");
  // After adding, the first row is the selected one.
  EXPECT_EQ(list.Selected(), 0);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(converter.TasksCount(), 0);  // the probing tasks are gone
}

// For those who ask, each file passed over comes with the reason, without its path in front.
TEST_F(JobListCommandsTest, PassedOverFilesComeWithTheirReasons) {
  const std::string folder = Root() + "/folder.avi";
  fs::create_directory(folder);
  const std::string text = Copy(Sample::kNotMedia, "notes.avi");
  const std::string missing = Root() + "/missing.avi";
  const std::string clip = Copy(Sample::kAviMpeg4Mp3, "holiday.avi");
  // Filled only because a vector is passed. The reasons come in the order the paths were given,
  // and the repeated clip gets no entry.
  std::vector<PassedOverFile> passed_over;
  EXPECT_EQ(AddFilesToJobList(list, {folder, clip, text, missing, clip},
                              {converter, *settings, format_ini, dialogs}, &passed_over),
            1);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {folder, "is a folder"},
      {text, "Invalid data found when processing input"},
      {missing, "No such file or directory"},
  };
  ASSERT_EQ(passed_over.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(passed_over[i].path, expected[i].first);
    EXPECT_EQ(passed_over[i].reason, expected[i].second);
  }
}

TEST_F(JobListCommandsTest, LengthIsInWholeSecondsWithTheFractionDropped) {
  const std::string path = Root() + "/speech.wav";
  WriteSilentWav(path, 59.9);
  // 59.9 seconds of audio shows as 59: the fraction is cut off, not rounded up to 60.
  ASSERT_EQ(Add({path}), 1);
  EXPECT_EQ(list.Row(0).Length, "59");
}

TEST_F(JobListCommandsTest, ProposedNamesPassOverExistingOutputs) {
  const std::string clip = Copy(Sample::kMkvVideoOnly, "clip.mkv");
  fs::create_directories(Root() + "/out");
  // Both lower-numbered proposals already exist in the output folder, so numbering goes on to _2.
  std::ofstream(Root() + "/out/clip_(new)_ipod.mp4") << "taken";
  std::ofstream(Root() + "/out/clip_(new_1)_ipod.mp4") << "taken";
  ASSERT_EQ(Add({clip}), 1);
  EXPECT_EQ(list.Row(0).Destination, "clip_(new_2)_ipod.mp4");
}

TEST_F(JobListCommandsTest, AddCommandDoesNothingWhenCancelled) {
  // An empty reply is a cancelled dialog. The command then adds nothing and returns 0.
  dialogs.open_files_replies.push_back({});
  EXPECT_EQ(RunAddCommand(list, {converter, *settings, format_ini, dialogs}, Root()), 0);
  EXPECT_TRUE(list.Empty());
  ASSERT_EQ(dialogs.open_files_multiple.size(), 1u);
  // The dialog is opened for choosing several files at once.
  EXPECT_TRUE(dialogs.open_files_multiple[0]);

  dialogs.open_files_replies.push_back({Copy(Sample::kMkvVideoOnly, "clip.mkv")});
  EXPECT_EQ(RunAddCommand(list, {converter, *settings, format_ini, dialogs}, Root()), 1);
}

// The Add dialog offers AVI, media and all files, opens on "Media files" the first time and
// then on the filter the files were last chosen with, also in a later session; a cancelled
// dialog changes nothing.
TEST_F(JobListCommandsTest, AddDialogOpensOnTheFilterUsedLast) {
  const std::string clip = Copy(Sample::kMkvVideoOnly, "clip.mkv");
  const std::string other = Copy(Sample::kAviMpeg4Mp3, "other.avi");
  // Each round gives the files the dialog returns, the filter the fake switches to before
  // returning, and the filter the dialog must have opened on.
  const struct {
    std::vector<std::string> reply;
    const char* switch_to;
    const char* opened_on;
  } rounds[] = {
      {{clip}, "", "Media files"},       // first time
      {{}, "AVI files", "Media files"},  // cancelled: not kept
      {{other}, "All files", "Media files"},
      {{}, "", "All files"},  // the choice of the round before
  };
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.opened_on);
    // Each round reads the settings file afresh, as a new session does.
    settings.emplace(AppData() + "/" + platform::kAppIniName);
    dialogs.open_files_replies.push_back(round.reply);
    dialogs.open_files_switch_to = round.switch_to;
    RunAddCommand(list, {converter, *settings, format_ini, dialogs}, Root());
    // The filter the dialog opened on this round is the last one recorded.
    EXPECT_EQ(dialogs.open_files_initial_filters.back(), round.opened_on);
    std::vector<std::string> names;
    for (const platform::FileFilter& filter : dialogs.open_files_filters.back())
      names.push_back(filter.name);
    EXPECT_EQ(names, (std::vector<std::string>{"AVI files", "Media files", "All files"}));
  }
  // Only the two rounds that returned files added rows.
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(JobListCommandsTest, DroppedFolderAddsTheMediaFilesInsideIt) {
  const std::string folder = Root() + "/drop";
  fs::create_directory(folder);
  // b.MKV is still added despite its upper-case extension.
  const std::string b = Copy(Sample::kMkvVideoOnly, "drop/b.MKV");
  const std::string a = Copy(Sample::kAviMpeg4Mp3, "drop/a.avi");
  // Neither the dot-named file nor the text file is added, as the count of 3 shows.
  Copy(Sample::kAviMpeg4Mp3, "drop/.hidden.avi");
  Copy(Sample::kNotMedia, "drop/notes.txt");
  const std::string single = Copy(Sample::kAviMpeg4Mp3, "single.avi");

  // Dropped paths keep their order. A folder's media files follow in name order, so a.avi comes
  // before b.MKV.
  EXPECT_EQ(
      AddDroppedPaths(list, {single, folder}, {converter, *settings, format_ini, dialogs}, Root()),
      3);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Row(0).Caption, single);
  EXPECT_EQ(list.Row(1).Caption, a);
  EXPECT_EQ(list.Row(2).Caption, b);
  EXPECT_EQ(list.Selected(), 0);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(JobListCommandsTest, ClearTakesTheRowsAndTheConvertersTasks) {
  ASSERT_EQ(Add({Copy(Sample::kMkvVideoOnly, "clip.mkv")}), 1);
  // A converter task queued apart from the list, so the test can see that clearing removes the
  // converter's tasks too.
  ASSERT_GE(converter.AddTask(list.Row(0).Caption), 0);
  RunClearCommand(list, converter);
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(converter.TasksCount(), 0);
}

}  // namespace
}  // namespace korvex::workflow
