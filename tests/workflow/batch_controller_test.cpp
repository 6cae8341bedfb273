#include "workflow/batch_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "batch_controller_fixture.h"
#include "engine/bitmap/bitmap24.h"
#include "engine/engine_exception.h"
#include "fixtures/decoded_media.h"
#include "fixtures/sample_media.h"
#include "platform/app_paths.h"
#include "platform/main_thread.h"
#include "support/fake_dialogs.h"
#include "support/temp_environment.h"
#include "workflow/codec_threads.h"
#include "workflow/effects/frame_effects.h"
#include "workflow/format_profile.h"
#include "workflow/job_options_error.h"

namespace korvex::workflow {
namespace {

using platform::TThreadPriority;

TEST_F(BatchControllerTest, ThreeCheckedRowsOfFiveRunInTurnAndTheLastOneEndsTheBatch) {
  AddRows(Sample::kMkvVideoOnly, 5);
  list.SetChecked(1, false);
  list.SetChecked(3, false);

  ASSERT_EQ(controller->BuildTasks(), 3);
  EXPECT_EQ(controller->CheckedRows(), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(converter.TasksCount(), 3);
  Run();

  EXPECT_EQ(view.progress_texts, (std::vector<std::string>{"[1/3]", "[2/3]", "[3/3]"}));
  EXPECT_EQ(view.events,
            (std::vector<std::string>{"ended 0 finished", "ended 1 finished", "ended 2 finished",
                                      "folder opened", "power off", "commands back", "closed"}));
  EXPECT_EQ(opened_folders, (std::vector<std::string>{OutputFolder()}));
  for (int row : {0, 2, 4}) EXPECT_EQ(list.Row(row).Progress, "100%") << row;
  for (int row : {1, 3}) EXPECT_EQ(list.Row(row).Progress, "") << row;
  EXPECT_EQ(OutputFiles(),
            (std::vector<std::string>{"clip0_(new).mp4", "clip2_(new).mp4", "clip4_(new).mp4"}));
  EXPECT_EQ(converter.TasksCount(), 0);  // the run's end clears the tasks
  EXPECT_GT(controller->PreviewPicture().Width(), 0);
}

TEST_F(BatchControllerTest, StoppedLastTaskNeitherOpensTheFolderNorPowersOff) {
  AddRows(Sample::kAvi720p, 1);
  converter.SetProgressInterval(100);
  // The first report stops the run, as closing the progress window does.
  view.on_progress = [this](const ProgressLabels&) { converter.Stop(false); };
  ASSERT_EQ(controller->BuildTasks(), 1);
  Run();

  EXPECT_EQ(view.events,
            (std::vector<std::string>{"ended 0 not finished", "commands back", "closed"}));
  EXPECT_NE(list.Row(0).Progress, "100%");
  EXPECT_TRUE(opened_folders.empty());
}

TEST_F(BatchControllerTest, SourceGoneSinceAddingIsReportedAndTheOtherJobsStillRun) {
  AddRows(Sample::kMkvVideoOnly, 3);
  fs::remove(list.Row(1).Caption);

  ASSERT_EQ(controller->BuildTasks(), 2);
  EXPECT_EQ(controller->CheckedRows(), (std::vector<int>{0, 2}));
  ASSERT_EQ(controller->Skipped().size(), 1u);
  EXPECT_EQ(controller->Skipped()[0].SourceFile, list.Row(1).Caption);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].caption, "Warning");
  EXPECT_NE(dialogs.messages[0].text.find(list.Row(1).Caption), std::string::npos);
  Run();

  EXPECT_EQ(list.Row(0).Progress, "100%");
  EXPECT_EQ(list.Row(2).Progress, "100%");
  // The last task of the run is the batch's last: its end still opens the folder.
  EXPECT_EQ(opened_folders.size(), 1u);
}

TEST_F(BatchControllerTest, EachTaskKnowsHowMuchOfItsSourceItConverts) {
  AddRows(Sample::kAviMpeg4Mp3, 3);
  list.Record(1).TrimStart = 500'000;
  list.Record(1).TrimDuration = 1'000'000;
  list.Record(2).TrimStart = 1'500'000;
  engine::TMediaProbe& probe = converter.AVProbe();
  ASSERT_TRUE(probe.LoadFile(list.Row(0).Caption));
  engine::TFileStreamInfo source;
  probe.GetFileStreamInfo(source);
  probe.CloseFile();
  ASSERT_GT(source.Duration, 1'500'000);

  ASSERT_EQ(controller->BuildTasks(), 3);
  EXPECT_EQ(controller->Tasks()[0].MediaLength, source.Duration);
  EXPECT_EQ(controller->Tasks()[1].MediaLength, 1'000'000);
  EXPECT_EQ(controller->Tasks()[2].MediaLength, source.Duration - 1'500'000);
  converter.ClearTasks();
}

TEST_F(BatchControllerTest, NextRunStartsWithoutThePictureOfTheLastOne) {
  AddRows(Sample::kMkvVideoOnly, 1);
  ASSERT_EQ(controller->BuildTasks(), 1);
  Run();
  ASSERT_FALSE(controller->PreviewPicture().Empty());

  ASSERT_EQ(controller->BuildTasks(), 1);
  controller->StartRun();
  // Nothing of the new run has been handed to this thread yet.
  EXPECT_TRUE(controller->PreviewPicture().Empty());
  ASSERT_TRUE(platform::MainThread::WaitPumping([this] { return !controller->Running(); },
                                                std::chrono::seconds(120)));
}

TEST_F(BatchControllerTest, StartDuringARunIsRefusedAndTheRunGoesOn) {
  AddRows(Sample::kMkvVideoOnly, 2);
  ASSERT_EQ(controller->BuildTasks(), 2);
  controller->StartRun();
  EXPECT_THROW(controller->BuildTasks(), engine::EngineException);
  EXPECT_EQ(controller->CheckedRows(), (std::vector<int>{0, 1}));
  ASSERT_TRUE(platform::MainThread::WaitPumping([this] { return !controller->Running(); },
                                                std::chrono::seconds(120)));
  EXPECT_EQ(list.Row(0).Progress, "100%");
  EXPECT_EQ(list.Row(1).Progress, "100%");
}

TEST_F(BatchControllerTest, BuilderErrorEndsTheStartWithNoTaskOrFileLeft) {
  AddRows(Sample::kMkvVideoOnly, 2);
  settings->Ini().WriteString(FormatSectionName(1), "paraVideoEncoder", "mpeg4");
  settings->Ini().WriteString(FormatSectionName(1), "paraVolume", "loud");
  EXPECT_THROW(controller->BuildTasks(), JobOptionsError);
  EXPECT_EQ(converter.TasksCount(), 0);
  EXPECT_TRUE(controller->CheckedRows().empty());
  EXPECT_TRUE(OutputFiles().empty());
}

// Batches built at the same moment on the same sources and output folder, as several windows
// or commands may be: every job takes a name of its own, and every converted file survives
// whole under it, with no temporary file left.
TEST_F(BatchControllerTest, ConcurrentBatchesIntoOneFolderKeepEveryFile) {
  AddRows(Sample::kMkvVideoOnly, 2);
  struct Batch {
    engine::TMediaConverter converter;
    JobList list;
    std::optional<AppSettings> settings;
    testing::FakeDialogs dialogs;
    std::vector<std::string> events;
    CountingPowerOff power_off{events};
    std::optional<BatchController> controller;
    int tasks = 0;
  };
  constexpr int kBatches = 4;
  std::vector<std::unique_ptr<Batch>> batches;
  for (int b = 0; b < kBatches; ++b) {
    auto batch = std::make_unique<Batch>();
    batch->settings.emplace(AppData() + "/batch" + std::to_string(b) + ".ini");
    batch->settings->Ini().WriteString("settings", "OutPutDir", OutputFolder());
    for (int row = 0; row < list.Count(); ++row) {
      JobRow copy;
      copy.Caption = list.Row(row).Caption;
      copy.Record = std::make_unique<TlvFilesRecord>();
      copy.Record->SourceFile = copy.Caption;
      batch->list.Append(std::move(copy));
    }
    batch->controller.emplace(BatchContext{batch->converter, batch->list, *batch->settings,
                                           format_ini, batch->dialogs, batch->power_off,
                                           [](const std::string&) { return true; }});
    batches.push_back(std::move(batch));
  }

  std::atomic<int> waiting{kBatches};
  std::atomic<int> built{0};
  std::vector<std::thread> builders;
  for (const auto& batch : batches) {
    builders.emplace_back([&waiting, &built, &batch] {
      --waiting;
      while (waiting > 0) std::this_thread::yield();
      batch->tasks = batch->controller->BuildTasks();
      ++built;
    });
  }
  const bool all_built = platform::MainThread::WaitPumping([&] { return built == kBatches; },
                                                           std::chrono::seconds(120));
  for (std::thread& builder : builders) builder.join();
  ASSERT_TRUE(all_built);
  for (const auto& batch : batches) {
    ASSERT_EQ(batch->tasks, 2);
    batch->controller->StartRun();
  }
  ASSERT_TRUE(platform::MainThread::WaitPumping(
      [&] {
        return std::none_of(batches.begin(), batches.end(),
                            [](const auto& batch) { return batch->controller->Running(); });
      },
      std::chrono::seconds(300)));

  std::vector<std::string> expected;
  for (const char* clip : {"clip0", "clip1"}) {
    expected.push_back(std::string(clip) + "_(new).mp4");
    for (int n = 1; n < kBatches; ++n)
      expected.push_back(std::string(clip) + "_(new_" + std::to_string(n) + ").mp4");
  }
  ASSERT_EQ(OutputFiles(), expected);
  for (const std::string& name : expected) {
    // The source's last frame is there: no other run cut the file short.
    EXPECT_NO_THROW(fixtures::DecodePictures(OutputFolder() + "/" + name, {24})) << name;
  }
}

// ---- several files at once ----

// The ends of a run in the order they came, the ends of the tasks sorted: tasks that run side
// by side end in any order.
std::vector<std::string> EndsSorted(std::vector<std::string> events, size_t tasks) {
  if (events.size() >= tasks) std::sort(events.begin(), events.begin() + tasks);
  return events;
}

// Two files convert at the same moment (the first file's first frame waits in the hook until
// the second file has reported progress), each into its own file of its own length, each row
// showing its own progress; the end-of-batch actions come once, after the last file.
TEST_F(BatchControllerTest, TwoAtOnceEachFinishWithTheirOwnFileAndProgress) {
  AddRows(Sample::kAviMpeg4Mp3, 3);
  list.Record(0).Brightness = 300;  // the hook runs for the first file only
  list.Record(1).TrimDuration = 1'000'000;
  list.Record(2).TrimStart = 1'500'000;
  settings->SetSimultaneous(2);
  converter.SetProgressInterval(100);

  std::mutex mutex;
  std::condition_variable changed;
  bool second_reported = false;
  bool first_frame_seen = false;
  bool met = false;
  // The hook's plan is asked for every frame, also for those the handler is not called for.
  converter.SetOnCustomHookPlan(
      [&](engine::TCustomMediaConverter* sender, engine::THookPlan* plan) {
        if (plan->TaskIndex == 0) {
          std::unique_lock lock(mutex);
          if (!first_frame_seen) {
            first_frame_seen = true;
            // A guard against a run that converts one file at a time, not a measure of speed.
            met = changed.wait_for(lock, std::chrono::seconds(60), [&] { return second_reported; });
          }
        }
        controller->ConverterCustomHookPlan(sender, plan);
      });
  std::vector<std::vector<ProgressLabels>> reports(3);
  view.on_progress = [&](const ProgressLabels& labels) {
    reports.at(labels.TaskIndex).push_back(labels);
    if (labels.TaskIndex == 1) {
      std::lock_guard lock(mutex);
      second_reported = true;
      changed.notify_all();
    }
  };

  ASSERT_EQ(controller->BuildTasks(), 3);
  EXPECT_EQ(controller->Simultaneous(), 2);
  Run();

  EXPECT_TRUE(met);
  EXPECT_EQ(EndsSorted(view.events, 3),
            (std::vector<std::string>{"ended 0 finished", "ended 1 finished", "ended 2 finished",
                                      "folder opened", "power off", "commands back", "closed"}));
  ASSERT_EQ(OutputFiles(),
            (std::vector<std::string>{"clip0_(new).mp4", "clip1_(new).mp4", "clip2_(new).mp4"}));
  engine::TMediaProbe probe;
  ASSERT_TRUE(probe.LoadAVLib(Root())) << probe.LastErrMsg();
  for (int task = 0; task < 3; ++task) {
    SCOPED_TRACE(task);
    EXPECT_EQ(list.Row(task).Progress, "100%");
    const int64_t length = controller->Tasks()[task].MediaLength;
    ASSERT_FALSE(reports[task].empty());
    for (const ProgressLabels& report : reports[task]) {
      EXPECT_EQ(report.Progress, "[" + std::to_string(task + 1) + "/3]");
      EXPECT_EQ(report.Output, list.Row(task).Caption);
      EXPECT_NEAR(static_cast<double>(report.TotalDuration), static_cast<double>(length),
                  100'000.0);
    }
    ASSERT_TRUE(probe.LoadFile(OutputFolder() + "/clip" + std::to_string(task) + "_(new).mp4"));
    engine::TFileStreamInfo output;
    probe.GetFileStreamInfo(output);
    EXPECT_NEAR(static_cast<double>(output.Duration), static_cast<double>(length), 250'000.0);
  }
}

// Stopping a run of two at once stops both running files and ends the ones not started; no row
// shows 100% and the end-of-batch actions do not come. The file never started leaves no file.
TEST_F(BatchControllerTest, StopEndsBothRunningFilesAndTheRest) {
  AddRows(Sample::kAvi720p, 3);
  settings->SetSimultaneous(2);
  converter.SetProgressInterval(100);
  view.on_progress = [this](const ProgressLabels&) { converter.Stop(false); };
  ASSERT_EQ(controller->BuildTasks(), 3);
  Run();

  EXPECT_EQ(EndsSorted(view.events, 3),
            (std::vector<std::string>{"ended 0 not finished", "ended 1 not finished",
                                      "ended 2 not finished", "commands back", "closed"}));
  for (int row = 0; row < 3; ++row) EXPECT_NE(list.Row(row).Progress, "100%") << row;
  EXPECT_TRUE(opened_folders.empty());
  const std::vector<std::string> files = OutputFiles();
  EXPECT_EQ(std::count(files.begin(), files.end(), "clip2_(new).mp4"), 0);
}

// Pause holds both running files: while paused, no more reports come than the one each file
// may have had on its way; Resume lets both go on to their ends. The files are long enough that
// neither can end before the first report has reached the main thread on a busy machine.
TEST_F(BatchControllerTest, PauseHoldsBothRunningFilesAndResumeFinishesThem) {
  AddRows(Sample::kAvi720p, 2);
  settings->SetSimultaneous(2);
  converter.SetProgressInterval(100);
  int reports = 0;
  int reports_at_pause = -1;
  view.on_progress = [&](const ProgressLabels&) {
    ++reports;
    if (reports_at_pause < 0) {
      converter.Pause();
      reports_at_pause = reports;
    }
  };
  ASSERT_EQ(controller->BuildTasks(), 2);
  controller->StartRun();
  ASSERT_TRUE(platform::MainThread::WaitPumping([&] { return reports_at_pause >= 0; },
                                                std::chrono::seconds(120)));
  // Long enough for several reports of a file that still converted.
  platform::MainThread::WaitPumping([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_LE(reports - reports_at_pause, 2);
  EXPECT_TRUE(controller->Running());
  converter.Resume();
  ASSERT_TRUE(platform::MainThread::WaitPumping([this] { return !controller->Running(); },
                                                std::chrono::seconds(120)));

  EXPECT_EQ(EndsSorted(view.events, 2),
            (std::vector<std::string>{"ended 0 finished", "ended 1 finished", "folder opened",
                                      "power off", "commands back", "closed"}));
  EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"clip0_(new).mp4", "clip1_(new).mp4"}));
}

// Each task gives its decoders and encoders threads: every processor ("auto") when files
// convert one at a time, the processors shared out when several convert at once (no more at
// once than there are files).
TEST_F(BatchControllerTest, CodecThreadsFollowHowManyFilesConvertAtOnce) {
  AddRows(Sample::kMkvVideoOnly, 3);
  const struct {
    int simultaneous;
    int at_once;
  } cases[] = {{1, 1}, {2, 2}, {8, 3}, {0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.simultaneous);
    settings->SetSimultaneous(c.simultaneous);
    ASSERT_EQ(controller->BuildTasks(), 3);
    EXPECT_EQ(controller->Simultaneous(), c.at_once);
    const std::string line = "threads=" + CodecThreadsOption(CodecThreadsFor(c.at_once));
    for (const BuiltTask& task : controller->Tasks()) {
      EXPECT_EQ(task.Input.ExtOptions, line);
      EXPECT_EQ(task.Output.ExtOptions, line);
    }
    converter.ClearTasks();
  }
}

// A format that sets "threads" itself keeps its value, for decoders and encoders alike, also
// when several files convert at once; a sound-only format keeps its own input options too.
TEST_F(BatchControllerTest, FormatsOwnThreadsWin) {
  AddRows(Sample::kAviMpeg4Mp3, 2);
  const std::string formats = AppData() + "/formats.ini";
  fs::copy_file(KORVEX_DELIVERED_FORMAT_INI, formats);
  platform::IniFile format_copy(formats);
  const int video_format = 1, sound_format = 200;
  for (int code : {video_format, sound_format})
    format_copy.WriteString(FormatSectionName(code), "threads", "3");
  settings->SetSimultaneous(2);
  controller.reset();
  controller.emplace(BatchContext{converter, list, *settings, format_copy, dialogs, power_off,
                                  [](const std::string&) { return true; }});

  const struct {
    int code;
    const char* input;
  } cases[] = {{video_format, "threads=3"}, {sound_format, "vn=1\nthreads=3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    settings->SetChosenFormat("", c.code);
    ASSERT_EQ(controller->BuildTasks(), 2);
    for (const BuiltTask& task : controller->Tasks()) {
      EXPECT_EQ(task.Input.ExtOptions, c.input);
      EXPECT_EQ(task.Output.ExtOptions, "threads=3");
    }
    converter.ClearTasks();
  }
}

TEST_F(BatchControllerTest, PriorityComesFromTheSettingsAndUnknownValuesKeepIt) {
  const std::pair<int, TThreadPriority> cases[] =
      {
          {0, TThreadPriority::tpIdle},   {1, TThreadPriority::tpNormal},
          {2, TThreadPriority::tpLower},  {3, TThreadPriority::tpLowest},
          {7, TThreadPriority::tpLowest},  // left as the previous start set it
      };
  for (const auto& [stored, expected] : cases) {
    settings->SetPriority(stored);
    EXPECT_EQ(controller->BuildTasks(), 0);  // no rows: only the priority is set
    EXPECT_EQ(converter.ThreadPriority(), expected) << stored;
  }
}

TEST_F(BatchControllerTest, HookAppliesTheEffectsOfTheTasksRow) {
  AddRows(Sample::kMkvVideoOnly, 2);
  list.SetChecked(0, false);
  TlvFilesRecord& job = list.Record(1);
  job.Brightness = 300;
  job.Contrast = 20;
  job.ZoomMode = "pan";
  settings->Ini().WriteString(FormatSectionName(1), "parazoom", "center");
  ASSERT_EQ(controller->BuildTasks(), 1);
  EXPECT_TRUE(controller->Tasks()[0].Output.CustomHook);
  EXPECT_EQ(job.ZoomMode, "center");  // the format's fit replaces the job's at every start

  engine::Bitmap24 frame(64, 48);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) frame.SetPixel(x, y, x * 4, y * 5, 128);
  }
  engine::Bitmap24 expected = frame;
  FrameEffects effects;
  effects.Brightness = 300;
  effects.Contrast = 20;
  ApplyFrameEffects(expected, effects, 0);

  // The plan hands the adjustment to the hook's row pass; without a watermark it asks for no
  // rows, so the handler is not called.
  engine::THookPlan plan;
  plan.TaskIndex = 0;
  plan.Width = 64;
  plan.Height = plan.EndRow = 48;
  controller->ConverterCustomHookPlan(&converter, &plan);
  ASSERT_TRUE(plan.RowPass);
  EXPECT_EQ(plan.FirstRow, plan.EndRow);
  plan.RowPass(frame.Data(), frame.Stride(), frame.Width(), frame.Height());
  EXPECT_TRUE(frame == expected);

  // A task the controller has no row for is left alone.
  engine::THookPlan other;
  other.TaskIndex = 1;
  other.Height = other.EndRow = 48;
  controller->ConverterCustomHookPlan(&converter, &other);
  EXPECT_FALSE(other.RowPass);
  EXPECT_EQ(other.FirstRow, other.EndRow);
  converter.ClearTasks();
}

TEST(NeedsFrameEffectsTest, AdjustmentsAwayFromNeutralOrAWatermarkThatDraws) {
  TWmRec empty_text;
  TWmRec picture;
  picture.WmKind = kPictureWatermark;
  picture.ImageFile = "/logo.bmp";
  TWmRec text;
  text.WmText = "Korvex";

  struct Case {
    std::function<void(TlvFilesRecord&)> edit;
    bool needed;
  };
  const Case cases[] = {
      {[](TlvFilesRecord&) {}, false},
      {[](TlvFilesRecord& job) { job.Brightness = 256; }, true},
      {[](TlvFilesRecord& job) { job.Contrast = -1; }, true},
      {[](TlvFilesRecord& job) { job.Saturation = 0; }, true},
      {[](TlvFilesRecord& job) { job.Exposure = 5; }, true},
      {[&](TlvFilesRecord& job) { job.Watermarks = {empty_text}; }, false},
      {[&](TlvFilesRecord& job) { job.Watermarks = {text}; }, true},
      // An empty first entry does not hide the picture after it.
      {[&](TlvFilesRecord& job) {
         job.Watermarks = {empty_text, picture};
       },
       true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TlvFilesRecord job;
    cases[i].edit(job);
    EXPECT_EQ(NeedsFrameEffects(job), cases[i].needed) << i;
  }
}

}  // namespace
}  // namespace korvex::workflow
