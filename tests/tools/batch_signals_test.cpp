// korvex-convert FILE... ended from outside while it converts: by Ctrl+C, SIGTERM or SIGHUP
// (the running file is stopped and stays playable under its name), by a second such signal
// (the program ends at once), and by SIGKILL (what is left is plainly temporary, and the next
// run into the folder removes it). No run leaves its private settings folder behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "convert_command.h"
#include "fixtures/decoded_media.h"
#include "fixtures/sample_media.h"
#include "stop_signals.h"
#include "support/child_process.h"
#include "support/temp_environment.h"

namespace korvex::testing {
namespace {

namespace fs = std::filesystem;
using fixtures::Sample;
using fixtures::SamplePath;

// A bound for a process that hangs; a working one ends long before.
constexpr std::chrono::seconds kHangLimit{120};

class BatchSignalsTest : public TempEnvironment {
 protected:
  std::string Out() const { return Root() + "/out"; }
  // The 10 s 720p clip into H.264 with a picture edit: long enough to be caught converting.
  std::vector<std::string> LongBatch() const {
    return {"--format",
            "103",
            "--brightness",
            "300",
            "--output-dir",
            Out(),
            SamplePath(Sample::kAvi720p)};
  }
  static std::string Result() {
    return fs::path(fixtures::SampleFileName(Sample::kAvi720p)).stem().string() + "_(new).mp4";
  }

  // The private settings folders of the process in the system's temporary folder.
  static std::vector<std::string> SettingsFoldersOf(pid_t pid) {
    std::vector<std::string> found;
    const std::string prefix = "korvex-convert-" + std::to_string(pid) + "-";
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
      if (entry.path().filename().string().starts_with(prefix))
        found.push_back(entry.path().string());
    }
    return found;
  }
};

struct StopSignal {
  const char* name;
  int number;
};

void PrintTo(const StopSignal& signal, std::ostream* out) { *out << signal.name; }

class BatchStopSignalTest : public BatchSignalsTest,
                            public ::testing::WithParamInterface<StopSignal> {};

// The signal stops the batch: status 1, the stopped file whole and playable under its final
// name, no temporary file, no settings folder.
TEST_P(BatchStopSignalTest, StopsTheRunningFileWhichStaysPlayable) {
  RunningConvert run(LongBatch(), Root());
  ASSERT_TRUE(WaitUntilConverting(run, Out())) << run.Err();
  run.Signal(GetParam().number);
  const std::optional<CommandResult> result = run.Wait(kHangLimit);
  ASSERT_TRUE(result) << "still running after the signal";
  EXPECT_EQ(result->status, 1) << result->err;
  EXPECT_NE(result->out.find("stopped"), std::string::npos) << result->out;
  ASSERT_EQ(FolderEntries(Out()), std::vector<std::string>{Result()});
  EXPECT_NO_THROW(fixtures::DecodePicture(Out() + "/" + Result(), 0));
  EXPECT_TRUE(SettingsFoldersOf(run.Pid()).empty());
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchStopSignalTest,
                         ::testing::Values(StopSignal{"SIGINT", SIGINT},
                                           StopSignal{"SIGTERM", SIGTERM},
                                           StopSignal{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second signal while the first one's stop is under way ends the program: whichever of the
// two ends it, the status is 1 and nothing partial or temporary is left.
TEST_F(BatchSignalsTest, SecondSignalEndsItLeavingNothingPartial) {
  RunningConvert run(LongBatch(), Root());
  ASSERT_TRUE(WaitUntilConverting(run, Out())) << run.Err();
  run.Signal(SIGINT);
  const auto end = std::chrono::steady_clock::now() + kHangLimit;
  while (run.Running() && run.Err().find("stopping") == std::string::npos &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  run.Signal(SIGINT);
  const std::optional<CommandResult> result = run.Wait(kHangLimit);
  ASSERT_TRUE(result) << "still running after two signals";
  EXPECT_EQ(result->status, 1) << result->err;
  for (const std::string& name : FolderEntries(Out())) {
    EXPECT_EQ(name, Result());
    EXPECT_NO_THROW(fixtures::DecodePicture(Out() + "/" + name, 0));
  }
  EXPECT_TRUE(SettingsFoldersOf(run.Pid()).empty());
}

// A killed run cannot clean up: it leaves only a hidden temporary file, the empty file that
// held the name and the hidden list of its names, never a broken file that looks like a
// result. The next run into the folder removes them all, and the killed run's settings folder.
TEST_F(BatchSignalsTest, KilledRunLeavesOnlyWhatTheNextRunRemoves) {
  pid_t killed = 0;
  {
    RunningConvert run(LongBatch(), Root());
    ASSERT_TRUE(WaitUntilConverting(run, Out())) << run.Err();
    killed = run.Pid();
    run.Signal(SIGKILL);
    ASSERT_TRUE(run.Wait(kHangLimit));
  }
  const std::vector<std::string> left = FolderEntries(Out());
  ASSERT_EQ(left.size(), 3u);
  for (const std::string& name : left) {
    SCOPED_TRACE(name);
    const bool hidden =
        name.starts_with(".") && (name.ends_with(".part") || name.ends_with(".names"));
    EXPECT_TRUE(hidden || fs::file_size(Out() + "/" + name) == 0);
  }
  EXPECT_EQ(SettingsFoldersOf(killed).size(), 1u);

  const CommandResult next =
      RunConvert({"--format", "204", "--output-dir", Out(), SamplePath(Sample::kWavTone)}, Root());
  ASSERT_EQ(next.status, 0) << next.err;
  const std::string wav =
      fs::path(fixtures::SampleFileName(Sample::kWavTone)).stem().string() + "_(new).wav";
  EXPECT_EQ(FolderEntries(Out()), std::vector<std::string>{wav});
  EXPECT_TRUE(SettingsFoldersOf(killed).empty());
}

// The mechanism itself, in a child process: one signal is only noted, the second ends the
// process with status 1 once the work that must come first is done.
TEST(StopSignalsTest, SecondSignalEndsTheProcessAfterItsLastWork) {
  const StopSignal kinds[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  for (const StopSignal& kind : kinds) {
    for (int count : {1, 2}) {
      SCOPED_TRACE(std::string(kind.name) + " x" + std::to_string(count));
      int pipe_ends[2];
      ASSERT_EQ(::pipe(pipe_ends), 0);
      const int status = RunInChild([&] {
        ::close(pipe_ends[0]);
        tools::StopSignals signals([&] { (void)!::write(pipe_ends[1], "done", 4); });
        for (int i = 0; i < count; ++i) ::raise(kind.number);
        if (count == 1) return signals.Asked() ? 0 : 3;
        // The watcher ends the process; this thread only waits for it.
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return 4;
      });
      ::close(pipe_ends[1]);
      char got[8] = {};
      const ssize_t length = ::read(pipe_ends[0], got, sizeof got);
      ::close(pipe_ends[0]);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), count == 1 ? 0 : 1);
      EXPECT_EQ(std::string(got, length > 0 ? static_cast<size_t>(length) : 0),
                count == 1 ? "" : "done");
    }
  }
}

}  // namespace
}  // namespace korvex::testing
