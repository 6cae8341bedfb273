// Runs of several tasks: the order of the tasks and of their notices, which thread each event
// runs on, stopping, pausing, clearing from a notice, and failures of tasks and handlers.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "converter_fixture.h"
#include "engine/engine_exception.h"
#include "platform/main_thread.h"
#include "transcoder/media_checks.h"

namespace korvex::engine::testing {
namespace {

using fixtures::Sample;
using platform::MainThread;

// What the hook and progress handlers saw, from any thread.
struct EventTrail {
  std::mutex mutex;
  std::vector<int> hooked_tasks;  // the task of every hook call, in call order
  std::vector<std::thread::id> hook_threads;
  std::vector<int> hook_nice_values;
  std::vector<TProgressInfo> reports;
  std::vector<std::thread::id> report_threads;

  void Hook(const THookInfo& info) {
    std::lock_guard lock(mutex);
    hooked_tasks.push_back(info.TaskIndex);
    hook_threads.push_back(std::this_thread::get_id());
    hook_nice_values.push_back(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
  }
  void Progress(const TProgressInfo& info) {
    std::lock_guard lock(mutex);
    reports.push_back(info);
    report_threads.push_back(std::this_thread::get_id());
  }
  int FirstHook(int task) {
    std::lock_guard lock(mutex);
    auto it = std::find(hooked_tasks.begin(), hooked_tasks.end(), task);
    return it == hooked_tasks.end() ? -1 : static_cast<int>(it - hooked_tasks.begin());
  }
  int LastHook(int task) {
    std::lock_guard lock(mutex);
    auto it = std::find(hooked_tasks.rbegin(), hooked_tasks.rend(), task);
    return it == hooked_tasks.rend() ? -1 : static_cast<int>(hooked_tasks.rend() - it) - 1;
  }
};

class ConverterRunTest : public ConverterTest {
 protected:
  void Trace(EventTrail& trail) {
    converter.SetOnCustomHook(
        [&trail](TCustomMediaConverter*, THookInfo* info) { trail.Hook(*info); });
    converter.SetOnProgress(
        [&trail](TCustomMediaConverter*, TProgressInfo* info) { trail.Progress(*info); });
  }
  std::vector<int> NoticeOrder() const {
    std::vector<int> order;
    for (const Notice& notice : notices.All()) order.push_back(notice.info.TaskIndex);
    return order;
  }
};

// One worker: the tasks run one after another; hooks run beside the workers at the chosen
// priority, progress on the main thread, notices on threads of their own, in task order.
TEST_F(ConverterRunTest, OneThreadRunsTheTasksInTurn) {
  EventTrail trail;
  Trace(trail);
  RecordNotices();
  converter.SetThreadPriority(TThreadPriority::tpLowest);
  converter.SetProgressInterval(100);
  for (const char* name : {"a.avi", "b.avi", "c.avi"})
    AddJob(Sample::kAviMpeg4Mp3, name, kAviJob, "", true);
  converter.StartTask(1);
  ASSERT_TRUE(WaitForRunEnd());

  EXPECT_EQ(NoticeOrder(), (std::vector<int>{0, 1, 2, -1}));
  for (const Notice& notice : notices.All()) {
    EXPECT_TRUE(notice.info.Finished) << notice.info.TaskIndex;
    EXPECT_FALSE(notice.info.HasError) << notice.info.ErrorMessage;
    EXPECT_NE(notice.thread, std::this_thread::get_id());
  }
  // 50 frames a task, each task's frames together: never two tasks at once.
  ASSERT_EQ(trail.hooked_tasks.size(), 150u);
  EXPECT_TRUE(std::is_sorted(trail.hooked_tasks.begin(), trail.hooked_tasks.end()));
  for (std::thread::id thread : trail.hook_threads) EXPECT_NE(thread, std::this_thread::get_id());
  for (int nice : trail.hook_nice_values) EXPECT_EQ(nice, 10);

  ASSERT_FALSE(trail.reports.empty());
  for (std::thread::id thread : trail.report_threads) EXPECT_EQ(thread, std::this_thread::get_id());
  for (int task = 0; task < 3; ++task) {
    std::vector<TProgressInfo> of_task;
    for (const TProgressInfo& report : trail.reports)
      if (report.TaskIndex == task) of_task.push_back(report);
    ASSERT_FALSE(of_task.empty()) << task;
    for (const TProgressInfo& report : of_task) EXPECT_GE(report.FrameNumber, 1);
    const TProgressInfo& last = of_task.back();
    EXPECT_EQ(last.FileIndex, -1);
    EXPECT_EQ(last.FrameNumber, 50);
    EXPECT_GT(last.CurrentSize, 0);
    EXPECT_EQ(last.CurrentSize, static_cast<int64_t>(std::filesystem::file_size(
                                    Output(std::string(1, 'a' + task) + ".avi"))));
  }
}

// Two workers: tasks 0 and 1 run together, task 2 starts when one of them has ended.
TEST_F(ConverterRunTest, TwoThreadsRunTwoTasksAtOnce) {
  EventTrail trail;
  Trace(trail);
  RecordNotices();
  for (const char* name : {"a.avi", "b.avi", "c.avi"})
    AddJob(Sample::kMkvVideoOnly, name, kAviJob, "re=1", true);  // one second each
  converter.StartTask(2);
  ASSERT_TRUE(WaitForRunEnd());

  EXPECT_EQ(notices.All().back().info.TaskIndex, -1);
  EXPECT_EQ(notices.Count(), 4);
  EXPECT_LT(trail.FirstHook(1), trail.LastHook(0));
  EXPECT_LT(trail.FirstHook(0), trail.LastHook(1));
  EXPECT_GT(trail.FirstHook(2), std::min(trail.LastHook(0), trail.LastHook(1)));
}

// No worker: StartTask returns after the last notice, and every event ran here.
TEST_F(ConverterRunTest, SynchronousRunRaisesEverythingOnTheCallingThread) {
  EventTrail trail;
  Trace(trail);
  RecordNotices();
  for (const char* name : {"a.avi", "b.avi"})
    AddJob(Sample::kMkvVideoOnly, name, kAviJob, "", true);
  converter.StartTask(0);

  EXPECT_EQ(NoticeOrder(), (std::vector<int>{0, 1, -1}));
  EXPECT_TRUE(converter.AllDone());
  const std::thread::id here = std::this_thread::get_id();
  for (const Notice& notice : notices.All()) EXPECT_EQ(notice.thread, here);
  EXPECT_EQ(trail.hooked_tasks.size(), 50u);
  for (std::thread::id thread : trail.hook_threads) EXPECT_EQ(thread, here);
  ASSERT_FALSE(trail.reports.empty());
  for (std::thread::id thread : trail.report_threads) EXPECT_EQ(thread, here);
}

// A task without an output ends at start with its failure; the run goes on.
TEST_F(ConverterRunTest, TaskWithoutOutputFailsAlone) {
  RecordNotices();
  AddJob(Sample::kMkvVideoOnly, "a.avi", kAviJob);
  ASSERT_EQ(converter.AddTask(fixtures::SamplePath(Sample::kMkvVideoOnly)), 1);
  AddJob(Sample::kMkvVideoOnly, "c.avi", kAviJob);
  converter.StartTask(1);
  ASSERT_TRUE(WaitForRunEnd());

  const std::vector<Notice> all = notices.All();
  ASSERT_EQ(NoticeOrder(), (std::vector<int>{0, 1, 2, -1}));
  EXPECT_TRUE(all[0].info.Finished);
  EXPECT_FALSE(all[1].info.Finished);
  EXPECT_TRUE(all[1].info.HasError);
  EXPECT_EQ(all[1].info.ErrorMessage, "At least one output file must be specified");
  EXPECT_TRUE(all[2].info.Finished);
  EXPECT_FALSE(all[2].info.HasError);
  EXPECT_TRUE(std::filesystem::exists(Output("c.avi")));
}

// Stop in the middle of the first task: it ends unfinished with a playable file, each task
// that never ran gets its own notice, then the run's. Without waiting, the notices of the
// tasks may come in any order, but the run's comes last.
class StopTest : public ConverterRunTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StopTest, EndsEveryTask) {
  const bool wait_for_stop = GetParam();
  RecordNotices();
  std::atomic<bool> reported{false};
  converter.SetProgressInterval(100);
  converter.SetOnProgress([&](TCustomMediaConverter*, TProgressInfo*) { reported = true; });
  for (const char* name : {"a.avi", "b.avi", "c.avi"})
    AddJob(Sample::kAviMpeg4Mp3, name, kAviJob, "re=1");  // two seconds each
  converter.StartTask(1);
  ASSERT_TRUE(MainThread::WaitPumping([&] { return reported.load(); }, std::chrono::seconds(30)));
  converter.Stop(wait_for_stop);
  ASSERT_TRUE(WaitForRunEnd());

  std::vector<int> order = NoticeOrder();
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order.back(), -1);
  if (wait_for_stop) {
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, -1}));
  }
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<int>{-1, 0, 1, 2}));
  for (const Notice& notice : notices.All()) {
    EXPECT_EQ(notice.info.Finished, notice.info.TaskIndex == -1) << notice.info.TaskIndex;
    EXPECT_FALSE(notice.info.HasError) << notice.info.ErrorMessage;
  }
  const checks::DecodeReport decoded = checks::DecodeAll(Output("a.avi"));
  EXPECT_EQ(decoded.error, "");
  EXPECT_GT(decoded.video_frames, 0);
  EXPECT_LT(decoded.video_frames, 50);
  // The tasks that never ran leave no empty file behind, and no task a temporary one.
  EXPECT_FALSE(std::filesystem::exists(Output("b.avi")));
  EXPECT_TRUE(TemporaryOutputs().empty());
}

INSTANTIATE_TEST_SUITE_P(WaitingOrNot, StopTest, ::testing::Bool());

// A failing notice handler stops nothing: the run's own notice still comes, in either mode.
TEST_F(ConverterRunTest, FailingNoticeHandlerLeavesTheRunWhole) {
  for (int threads : {0, 1}) {
    SCOPED_TRACE(threads);
    NoticeLog log;
    converter.SetOnTerminate([&](TCustomMediaConverter*, const TTerminateInfo& info) {
      log.Add(info);
      throw std::runtime_error("notice refused");
    });
    AddJob(Sample::kMkvVideoOnly, "a.avi", kAviJob);
    AddJob(Sample::kMkvVideoOnly, "b.avi", kAviJob);
    converter.StartTask(threads);
    ASSERT_TRUE(MainThread::WaitPumping([&] { return log.RunEnded(); }, std::chrono::seconds(60)));
    EXPECT_EQ(log.Count(), 3);
    EXPECT_TRUE(converter.AllDone());
    converter.ClearTasks();
  }
}

// The final notice of a threaded run may clear the tasks; in a synchronous run the final
// notice comes before the run counts as done, so clearing there is refused.
TEST_F(ConverterRunTest, ClearTasksFromTheFinalNotice) {
  std::string refusal = "none";
  RecordNotices([&](const TTerminateInfo& info) {
    if (info.TaskIndex != -1) return;
    try {
      converter.ClearTasks();
      refusal = "";
    } catch (const EngineException& error) {
      refusal = error.what();
    }
  });
  AddJob(Sample::kMkvVideoOnly, "a.avi", kAviJob);
  AddJob(Sample::kMkvVideoOnly, "b.avi", kAviJob);
  converter.StartTask(1);
  ASSERT_TRUE(
      MainThread::WaitPumping([&] { return notices.RunEnded(); }, std::chrono::seconds(60)));
  ASSERT_TRUE(
      MainThread::WaitPumping([&] { return !converter.Working(); }, std::chrono::seconds(10)));
  EXPECT_EQ(refusal, "");
  EXPECT_EQ(converter.TasksCount(), 0);

  AddJob(Sample::kMkvVideoOnly, "c.avi", kAviJob);
  converter.StartTask(0);
  EXPECT_EQ(refusal, "Cannot ClearTasks while working.");
  EXPECT_TRUE(converter.AllDone());
}

// Pausing holds the worker between packets: the file stops growing until Resume.
TEST_F(ConverterRunTest, PauseStopsTheOutputFromGrowing) {
  RecordNotices();
  std::atomic<int> reports{0};
  converter.SetProgressInterval(100);
  converter.SetOnProgress([&](TCustomMediaConverter*, TProgressInfo*) { ++reports; });
  AddJob(Sample::kAviMpeg4Mp3, "a.avi", kAviJob, "re=1");
  converter.StartTask(1);
  ASSERT_TRUE(MainThread::WaitPumping([&] { return reports >= 3; }, std::chrono::seconds(30)));
  converter.Pause();
  MainThread::WaitPumping([] { return false; }, std::chrono::milliseconds(100));
  const auto paused_size = WrittenSize("a.avi");
  EXPECT_GT(paused_size, 0u);
  const int paused_reports = reports;
  MainThread::WaitPumping([] { return false; }, std::chrono::seconds(1));
  EXPECT_EQ(WrittenSize("a.avi"), paused_size);
  EXPECT_EQ(reports, paused_reports);
  converter.Resume();
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(notices.All().front().info.Finished);
  EXPECT_GT(std::filesystem::file_size(Output("a.avi")), paused_size);
}

// A pause holds the run, not only the task running at that moment: a task that starts while
// the run is paused (the one before it has just ended) waits for Resume.
TEST_F(ConverterRunTest, ATaskThatStartsWhilePausedWaitsForResume) {
  RecordNotices();
  // The user pauses as the first file ends: its last report pauses the run and ends the task.
  converter.SetOnProgress([this](TCustomMediaConverter*, TProgressInfo* info) {
    if (info->TaskIndex != 0) return;
    converter.Pause();
    throw std::runtime_error("the first file ends here");
  });
  AddJob(Sample::kAviMpeg4Mp3, "a.avi", kAviJob);
  AddJob(Sample::kAviMpeg4Mp3, "b.avi", kAviJob);
  converter.StartTask(1);
  ASSERT_TRUE(
      MainThread::WaitPumping([&] { return notices.Count() >= 1; }, std::chrono::seconds(30)));
  EXPECT_FALSE(notices.All().front().info.Finished);
  MainThread::WaitPumping([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_EQ(converter.FinishedCount(), 1);
  EXPECT_EQ(notices.Count(), 1);
  converter.Resume();
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(notices.All().at(1).info.Finished);
}

// An exception of a progress handler ends its task with that failure; a failed task leaves
// no partial file, under its name or a temporary one.
TEST_F(ConverterRunTest, ProgressHandlerFailureEndsTheTask) {
  RecordNotices();
  converter.SetOnProgress(
      [](TCustomMediaConverter*, TProgressInfo*) { throw std::runtime_error("handler refused"); });
  AddJob(Sample::kAviMpeg4Mp3, "a.avi", kAviJob);
  converter.StartTask(1);
  ASSERT_TRUE(WaitForRunEnd());
  const Notice first = notices.All().front();
  EXPECT_TRUE(first.info.HasError);
  EXPECT_EQ(first.info.ErrorMessage, "handler refused");
  EXPECT_FALSE(std::filesystem::exists(Output("a.avi")));
  EXPECT_TRUE(TemporaryOutputs().empty());
}

}  // namespace
}  // namespace korvex::engine::testing
