// What a batch leaves in the job list and tells its observers: each row's outcome, the rows an
// interrupted batch had not finished, the room asked for before Start and a disk that fills
// during the run.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "batch_controller_fixture.h"
#include "workflow/job_list_file.h"
#include "workflow/output_room.h"

namespace korvex::workflow {
namespace {

constexpr int kWavFormat = 204;

class RecordingObserver : public BatchObserver {
 public:
  void BatchStarted(int files) override { started.push_back(files); }
  void BatchProgress(double share, int files_left) override {
    shares.push_back(share);
    lefts.push_back(files_left);
    if (on_progress) on_progress(files_left);
  }
  void BatchEnded(const BatchSummary& summary) override { ended.push_back(summary); }

  std::vector<int> started;
  std::vector<double> shares;
  std::vector<int> lefts;
  std::vector<BatchSummary> ended;
  std::function<void(int)> on_progress;
};

class BatchOutcomesTest : public BatchControllerTest {
 protected:
  void SetUp() override {
    BatchControllerTest::SetUp();
    controller->AddObserver(&observer);
  }
  RecordingObserver observer;
};

TEST_F(BatchOutcomesTest, FinishedRunMarksEveryRowAndObserversFollowItToTheEnd) {
  AddRows(Sample::kMkvVideoOnly, 3);
  // The list as the keeper would have written it had the program been killed while the second
  // file converted.
  std::optional<std::string> killed_text;
  observer.on_progress = [&](int files_left) {
    if (files_left == 2 && !killed_text) killed_text = JobListText(list);
  };
  ASSERT_EQ(controller->BuildTasks(), 3);
  Run();

  for (int row = 0; row < 3; ++row) EXPECT_EQ(list.Row(row).Outcome, RowOutcome::kFinished);
  EXPECT_EQ(observer.started, std::vector<int>{3});
  ASSERT_FALSE(observer.shares.empty());
  EXPECT_TRUE(std::is_sorted(observer.shares.begin(), observer.shares.end()));
  EXPECT_DOUBLE_EQ(observer.shares.back(), 1.0);
  EXPECT_EQ(observer.lefts.back(), 0);
  ASSERT_EQ(observer.ended.size(), 1u);
  EXPECT_EQ(observer.ended[0].converted, 3);
  EXPECT_EQ(observer.ended[0].total, 3);
  EXPECT_TRUE(observer.ended[0].failed.empty());
  EXPECT_FALSE(observer.ended[0].interrupted);
  EXPECT_EQ(observer.ended[0].output_folder, OutputFolder());

  // Read at the next start, the killed batch offers exactly the files it had not finished.
  ASSERT_TRUE(killed_text.has_value());
  std::string error;
  std::optional<std::vector<JobRow>> rows = ParseJobListText(*killed_text, error);
  ASSERT_TRUE(rows) << error;
  JobList next_start;
  for (JobRow& row : *rows) next_start.Append(std::move(row));
  EXPECT_EQ(UnfinishedRows(next_start), (std::vector<int>{1, 2}));
  EXPECT_EQ(next_start.Row(0).Outcome, RowOutcome::kFinished);
}

// Closing the program stops the run but keeps its unfinished files for continuing; a stop the
// user asks for ends the batch: the file it stopped says so, the rest belong to no batch.
TEST_F(BatchOutcomesTest, StopForExitKeepsTheUnfinishedFilesAndAUserStopDoesNot) {
  const struct {
    bool for_exit;
    RowOutcome first;
    RowOutcome rest;
  } cases[] = {{true, RowOutcome::kQueued, RowOutcome::kQueued},
               {false, RowOutcome::kStopped, RowOutcome::kNone}};
  AddRows(Sample::kAvi720p, 3);
  converter.SetProgressInterval(100);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.for_exit ? "exit" : "user stop");
    observer.ended.clear();
    bool progressed = false;
    observer.on_progress = [&](int) { progressed = true; };
    ASSERT_EQ(controller->BuildTasks(), 3);
    controller->StartRun();
    ASSERT_TRUE(
        platform::MainThread::WaitPumping([&] { return progressed; }, std::chrono::seconds(60)));
    c.for_exit ? controller->StopRunForExit() : controller->StopRun();
    ASSERT_TRUE(platform::MainThread::WaitPumping([this] { return !controller->Running(); },
                                                  std::chrono::seconds(60)));
    EXPECT_EQ(list.Row(0).Outcome, c.first);
    EXPECT_EQ(list.Row(1).Outcome, c.rest);
    EXPECT_EQ(list.Row(2).Outcome, c.rest);
    ASSERT_EQ(observer.ended.size(), 1u);
    EXPECT_EQ(observer.ended[0].interrupted, c.for_exit);
    EXPECT_EQ(observer.ended[0].converted, 0);
  }
}

// Two seconds of 16-bit stereo WAV: about 0.4 MB by the estimate (48 kHz assumed for "as
// source"), with 16 MiB of margin.
TEST_F(BatchOutcomesTest, StartAsksWhenTheOutputFolderHasTooLittleRoom) {
  AddRows(Sample::kAviMpeg4Mp3, 2);
  settings->SetChosenFormat("", kWavFormat);
  const struct {
    const char* what;
    std::optional<int64_t> free;
    std::optional<platform::DialogResult> answer;  // none: not asked
    bool starts;
  } cases[] = {
      {"plenty", int64_t{1} << 34, std::nullopt, true},
      {"just enough", (16 << 20) + 900'000, std::nullopt, true},
      {"short, no", 10 << 20, platform::DialogResult::No, false},
      {"short, yes", 10 << 20, platform::DialogResult::Yes, true},
      {"unknown", std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs.messages.clear();
    std::vector<std::string> asked_about;
    controller->SetFreeSpaceProbe([&](const std::string& folder) {
      asked_about.push_back(folder);
      return c.free;
    });
    if (c.answer) dialogs.message_replies.push_back(*c.answer);
    ASSERT_EQ(controller->BuildTasks(), 2);
    EXPECT_EQ(controller->ConfirmRoom(), c.starts);
    EXPECT_EQ(asked_about, std::vector<std::string>{OutputFolder()});
    if (c.answer) {
      ASSERT_EQ(dialogs.messages.size(), 1u);
      EXPECT_EQ(dialogs.messages[0].text,
                "The output folder " + OutputFolder() +
                    " has 10 MB free, but the files to convert need about 1 MB. Start anyway?");
      EXPECT_EQ(dialogs.messages[0].buttons, platform::DialogButtons::YesNo);
    } else {
      EXPECT_TRUE(dialogs.messages.empty());
    }
    converter.ClearTasks();
  }
}

TEST(OutputRoomTest, EstimatesFromTheBitRatesAndTheKeptLength) {
  engine::TOutputOptions video;
  video.VideoBitrate = 1'000'000;
  video.AudioBitrate = 128'000;
  EXPECT_EQ(EstimatedOutputBytes(video, 10'000'000), 1'128'000 * 10 / 8 * 103 / 100);
  EXPECT_EQ(EstimatedOutputBytes(video, 0), 0);  // the length is not known

  engine::TOutputOptions pcm;
  pcm.DisableVideo = true;
  pcm.AudioCodec = "pcm_s16le";
  pcm.AudioSampleRate = 44100;
  pcm.AudioChannels = 1;
  EXPECT_EQ(EstimatedOutputBytes(pcm, 1'000'000), 88'200 * 103 / 100);

  EXPECT_TRUE(IsDiskFullError(std::string("av_write_frame: ") + std::strerror(ENOSPC)));
  EXPECT_FALSE(IsDiskFullError("Invalid data found when processing input"));
}

TEST(BatchEndBodyTest, SaysHowManyOfHowManyAndNamesTheFailedFiles) {
  const struct {
    BatchSummary summary;
    const char* body;
  } cases[] = {
      {{1, 1, {}, "/out", false}, "1 of 1 file converted"},
      {{3, 3, {}, "/out", false}, "3 of 3 files converted"},
      {{1, 3, {"/videos/a b.mkv", "/videos/c.avi"}, "/out", false},
       "1 of 3 files converted\nFailed: a b.mkv, c.avi"},
      {{0, 2, {}, "/out", false}, "0 of 2 files converted"},  // stopped before any ended
  };
  for (const auto& c : cases) EXPECT_EQ(BatchEndBody(c.summary), c.body);
}

// A file system of 200 KiB mounted by the test: the first WAV output (about 350 KB) fills it.
class TinyDiskTest : public BatchOutcomesTest {
 protected:
  void SetUp() override {
    BatchOutcomesTest::SetUp();
    fs::create_directories(OutputFolder());
    if (::mount("tmpfs", OutputFolder().c_str(), "tmpfs", 0, "size=200k") != 0) {
      GTEST_SKIP() << "a tmpfs cannot be mounted here (" << std::strerror(errno)
                   << "): the run on a disk that fills is not tried";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(OutputFolder().c_str(), MNT_DETACH);
    BatchOutcomesTest::TearDown();
  }
  bool mounted_ = false;
};

// Two files too large for the disk fail one after the other, each with the disk's message and
// leaving nothing; the third, which fits, is converted.
TEST_F(TinyDiskTest, AFileThatFillsTheDiskLeavesNothingAndTheBatchGoesOnWithTheFilesThatFit) {
  AddRows(Sample::kAviMpeg4Mp3, 2);  // about 350 KB of WAV each
  AddRows(Sample::kWavTone, 1);      // about 176 KB
  settings->SetChosenFormat("", kWavFormat);
  ASSERT_EQ(controller->BuildTasks(), 3);
  Run();
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(list.Row(row).Outcome, RowOutcome::kFailed);
    EXPECT_NE(list.Row(row).OutcomeReason.find("the disk of the output folder is full ("),
              std::string::npos)
        << list.Row(row).OutcomeReason;
    EXPECT_NE(list.Row(row).OutcomeReason.find(std::strerror(ENOSPC)), std::string::npos);
  }
  EXPECT_EQ(list.Row(2).Outcome, RowOutcome::kFinished);
  // No partial file, no temporary file, no placeholder: only the file that fitted.
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"clip2_(new).wav"});
  ASSERT_EQ(observer.ended.size(), 1u);
  EXPECT_EQ(observer.ended[0].converted, 1);
  EXPECT_EQ(observer.ended[0].failed,
            (std::vector<std::string>{list.Row(0).Caption, list.Row(1).Caption}));
}

}  // namespace
}  // namespace korvex::workflow
