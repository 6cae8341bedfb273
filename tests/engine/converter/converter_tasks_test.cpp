// The task list and the component's properties: what is accepted, what is refused and with
// which text, and how a run that never started or has no tasks ends.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>

#include "converter_fixture.h"
#include "engine/engine_exception.h"
#include "engine/library_loader.h"
#include "engine/options/transcoder_settings.h"
#include "platform/main_thread.h"

namespace korvex::engine::testing {
namespace {

using fixtures::Sample;

TEST(ConverterProperties, DefaultsAndTheProgressIntervalFloor) {
  TMediaConverter converter;
  EXPECT_STREQ(TMediaConverter::Version(), "3.3");
  EXPECT_FALSE(converter.Preview());
  EXPECT_FALSE(converter.PreviewBitmap());
  EXPECT_EQ(converter.ProgressInterval(), 500);
  EXPECT_EQ(converter.ThreadPriority(), TThreadPriority::tpNormal);
  EXPECT_TRUE(converter.TriggerEventInMainThread());
  EXPECT_EQ(converter.TasksCount(), 0);
  // Values below 100 are stored as 100; 100 and above, such as 750, are kept as set.
  for (auto [set, stored] : {std::pair{0, 100}, {50, 100}, {99, 100}, {100, 100}, {750, 750}}) {
    converter.SetProgressInterval(set);
    EXPECT_EQ(converter.ProgressInterval(), stored) << set;
  }
}

class ConverterTasksTest : public ConverterTest {};

TEST_F(ConverterTasksTest, LibrariesThatCannotBeBoundAreReported) {
  TLibraryLoader& loader = TLibraryLoader::Instance();
  // Clears what the loader has bound, so the next LoadAVLib binds again and meets the required
  // missing symbol.
  loader.ResetForTesting();
  loader.RequireSymbolForTesting(lsSwScale, "sws_missing", SymbolKind::kFunction);
  EXPECT_FALSE(converter.LoadAVLib(Root()));
  // The message starts with the missing symbol and its library, followed by the loader's own error
  // text.
  EXPECT_EQ(converter.LastErrMsg().rfind("Load function sws_missing@libswscale.so.6 error: ", 0),
            0u)
      << converter.LastErrMsg();
  // Resetting again leaves the loader able to load normally for the check below and for later
  // tests.
  loader.ResetForTesting();
  EXPECT_TRUE(converter.LoadAVLib(Root())) << converter.LastErrMsg();
}

TEST_F(ConverterTasksTest, MissingFileLeavesTheListAsItWas) {
  AddJob(Sample::kMkvVideoOnly, "a.avi", kAviJob);
  const std::string missing = Root() + "/no such file.avi";
  // A failed AddTask returns -1 and keeps the earlier task, as the count of 1 below shows.
  EXPECT_EQ(converter.AddTask(missing), -1);
  EXPECT_EQ(converter.LastErrMsg(), missing + ": No such file or directory");
  EXPECT_EQ(converter.AddTask(fixtures::SamplePath(Sample::kNotMedia)), -1);
  EXPECT_FALSE(converter.LastErrMsg().empty());
  EXPECT_EQ(converter.TasksCount(), 1);
}

TEST_F(ConverterTasksTest, TwentyOutputsPerTask) {
  const int task = converter.AddTask(fixtures::SamplePath(Sample::kMkvVideoOnly));
  ASSERT_EQ(task, 0);
  TOutputOptions output;
  output.ExtOptions = kAviJob;
  // kMaxFiles outputs are accepted; the next one is refused with a message rather than an
  // exception.
  for (int i = 0; i < kMaxFiles; ++i)
    ASSERT_TRUE(converter.SetOutputFile(task, Output(std::to_string(i) + ".avi"), &output))
        << i << ": " << converter.LastErrMsg();
  EXPECT_FALSE(converter.SetOutputFile(task, Output("21.avi"), &output));
  EXPECT_EQ(converter.LastErrMsg(), "max output files 20 reached");
  // An index with no task throws std::out_of_range instead of setting LastErrMsg.
  EXPECT_THROW(converter.SetOutputFile(1, Output("x.avi"), &output), std::out_of_range);
  // This task has one input, so only file index 0 exists.
  EXPECT_THROW(converter.AVProbes(task, 1), std::out_of_range);
  EXPECT_EQ(converter.AVProbes(task, 0).VideoStreamCount(), 1);
}

TEST_F(ConverterTasksTest, BadOutputOptionsAreReportedNotRaised) {
  const int task = converter.AddTask(fixtures::SamplePath(Sample::kMkvVideoOnly));
  TOutputOptions output;
  output.ExtOptions = "f=avi<CRLF>vcodec=no-such-encoder";
  // An unknown encoder is reported through false and LastErrMsg, not thrown.
  EXPECT_FALSE(converter.SetOutputFile(task, Output("bad.avi"), &output));
  EXPECT_EQ(converter.LastErrMsg(), "new_video_stream fail: Unknown encoder 'no-such-encoder'");
}

TEST_F(ConverterTasksTest, RemoveTaskMovesTheLaterTasksDown) {
  AddJob(Sample::kMkvVideoOnly, "a.avi", kAviJob);
  AddJob(Sample::kAviMpeg4Mp3, "b.avi", kAviJob);
  // Removing task 0 moves the second task to index 0, so index 1 no longer exists.
  converter.RemoveTask(0);
  ASSERT_EQ(converter.TasksCount(), 1);
  EXPECT_EQ(converter.AVProbes(0, 0).FileName(), fixtures::SamplePath(Sample::kAviMpeg4Mp3));
  EXPECT_THROW(converter.RemoveTask(1), std::out_of_range);
}

// A finished batch must be cleared before the next one is built; until its final notice,
// not even clearing is allowed.
TEST_F(ConverterTasksTest, OperationsRefusedWhileWorking) {
  // "re=1" makes the task take about a second, so the ClearTasks just after StartTask falls inside
  // the run.
  AddJob(Sample::kMkvVideoOnly, "a.avi", kAviJob, "re=1");
  RecordNotices();
  converter.StartTask(1);
  try {
    converter.ClearTasks();
    ADD_FAILURE() << "ClearTasks accepted during the run";
  } catch (const EngineException& error) {
    EXPECT_STREQ(error.what(), "Cannot ClearTasks while working.");
  }
  // Even after the run has ended the converter stays working until ClearTasks, so every operation
  // below is refused.
  ASSERT_TRUE(WaitForRunEnd());

  const auto refusal = [](const std::function<void()>& operation) -> std::string {
    try {
      operation();
    } catch (const EngineException& error) {
      return error.what();
    }
    return "accepted";
  };
  EXPECT_EQ(refusal([&] { converter.AddTask(fixtures::SamplePath(Sample::kMkvVideoOnly)); }),
            "Cannot AddTask while working.");
  EXPECT_EQ(refusal([&] { converter.SetOutputFile(0, Output("b.avi")); }),
            "Cannot SetOutputFile while working.");
  EXPECT_EQ(refusal([&] { converter.RemoveTask(0); }), "Cannot RemoveTask while working.");
  EXPECT_EQ(refusal([&] { converter.StartTask(1); }), "Cannot StartTask while working.");
  // The refused operations left the task list unchanged.
  EXPECT_EQ(converter.TasksCount(), 1);

  // Clearing is the one operation accepted after the final notice, and it resets Working.
  converter.ClearTasks();
  EXPECT_FALSE(converter.Working());
  EXPECT_EQ(converter.TasksCount(), 0);
  EXPECT_GE(AddJob(Sample::kMkvVideoOnly, "c.avi", kAviJob), 0);
}

// A run without tasks ends at once with its final notice, so it can be cleared.
TEST_F(ConverterTasksTest, EmptyRunEndsAtOnce) {
  // 0 runs on the calling thread, 1 on a worker.
  for (int threads : {0, 1}) {
    NoticeLog log;
    converter.SetOnTerminate(
        [&log](TCustomMediaConverter*, const TTerminateInfo& info) { log.Add(info); });
    converter.StartTask(threads);
    // Waiting for the final notice pumps the main thread, so hand-offs a threaded run sends there
    // can run.
    ASSERT_TRUE(platform::MainThread::WaitPumping([&] { return log.RunEnded(); },
                                                  std::chrono::seconds(10)));
    const std::vector<Notice> all = log.All();
    ASSERT_EQ(all.size(), 1u) << threads;
    EXPECT_EQ(all[0].info.TaskIndex, -1);
    EXPECT_TRUE(all[0].info.Finished);
    EXPECT_TRUE(converter.AllDone());
    // Clearing in each pass lets the next StartTask be accepted.
    converter.ClearTasks();
  }
}

}  // namespace
}  // namespace korvex::engine::testing
