/*
 * Turns the checked rows of the job list into converter tasks and follows them through a run.
 * BuildTasks fills checked_rows_, tasks_ and task_effects_ in step, so index i of each describes
 * task i. ConfirmRoom and StartRun must follow it in that order. The converter's notices arrive
 * through the handlers set in the constructor. Ends are moved to the main thread, where TaskEnded
 * and RecordTaskEnd update rows, shares and observers, and RunEnded closes the run.
 */
#include "workflow/batch_controller.h"

#include <algorithm>
#include <map>

#include "platform/file_replace.h"
#include "platform/main_thread.h"
#include "workflow/batch_time_estimate.h"
#include "workflow/codec_threads.h"
#include "workflow/effects/frame_effects_hook.h"
#include "workflow/format_profile.h"
#include "workflow/job_options_builder.h"
#include "workflow/message_reason.h"

namespace korvex::workflow {

namespace {

using engine::TCustomMediaConverter;

// Runs a function when the scope is left, however it is left.
class ScopeExit {
 public:
  // The action runs in the destructor; copying is deleted, so only one object owns the action and
  // it runs once.
  explicit ScopeExit(std::function<void()> action) : action_(std::move(action)) {}
  ~ScopeExit() { action_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  std::function<void()> action_;
};

// Copies only the five effect fields; both NeedsFrameEffects and each task's TaskEffects are built
// from this copy.
FrameEffects EffectsOf(const TlvFilesRecord& job) {
  FrameEffects effects;
  effects.Brightness = job.Brightness;
  effects.Contrast = job.Contrast;
  effects.Saturation = job.Saturation;
  effects.Exposure = job.Exposure;
  effects.Watermarks = job.Watermarks;
  return effects;
}

}  // namespace

std::string DiskFullReason(const std::string& error) {
  // For an engine error "No space left on device" the reason reads "the disk of the output folder
  // is full (No space left on device); nothing of this file was kept".
  return "the disk of the output folder is full (" + error + "); nothing of this file was kept";
}

bool NeedsFrameEffects(const TlvFilesRecord& job) { return ChangesFrames(EffectsOf(job)); }

BatchController::BatchController(BatchContext context) : context_(std::move(context)) {
  // A context without its own folder opener gets the platform's.
  if (!context_.open_folder) context_.open_folder = platform::OpenFolder;
  TCustomMediaConverter& converter = context_.converter;
  // Turns on the preview pictures that ConverterPreviewBitmap receives.
  converter.SetPreviewBitmap(true);
  // Every handler captures this, which is why the destructor sets them all back to null.
  converter.SetOnProgress([this](TCustomMediaConverter* sender, engine::TProgressInfo* info) {
    ConverterProgress(sender, info);
  });
  converter.SetOnTerminate(
      [this](TCustomMediaConverter* sender, const engine::TTerminateInfo& info) {
        ConverterTerminate(sender, info);
      });
  converter.SetOnPreviewBitmap(
      [this](TCustomMediaConverter* sender, const engine::TPreviewInfo& info) {
        ConverterPreviewBitmap(sender, info);
      });
  converter.SetOnCustomHook([this](TCustomMediaConverter* sender, engine::THookInfo* info) {
    ConverterCustomHook(sender, info);
  });
  converter.SetOnCustomHookPlan([this](TCustomMediaConverter* sender, engine::THookPlan* plan) {
    ConverterCustomHookPlan(sender, plan);
  });
}

BatchController::~BatchController() {
  // stopping_for_exit_ keeps stopped rows marked for continuing, and WaitPumping keeps the main
  // thread handling posted work until RunEnded clears running_. The terminate notice is carried to
  // the main thread, so waiting without pumping would never see running_ fall.
  if (running_) {
    stopping_for_exit_ = true;
    context_.converter.Stop(true);
    platform::MainThread::WaitPumping([this] { return !running_; });
  }
  context_.converter.SetOnProgress(nullptr);
  context_.converter.SetOnTerminate(nullptr);
  context_.converter.SetOnPreviewBitmap(nullptr);
  context_.converter.SetOnCustomHook(nullptr);
  context_.converter.SetOnCustomHookPlan(nullptr);
}

// Maps the stored 0..3 to idle, normal, lower and lowest thread priority.
void BatchController::ApplyPriority() {
  using platform::TThreadPriority;
  switch (context_.settings.Priority()) {
    case 0:
      context_.converter.SetThreadPriority(TThreadPriority::tpIdle);
      break;
    case 1:
      context_.converter.SetThreadPriority(TThreadPriority::tpNormal);
      break;
    case 2:
      context_.converter.SetThreadPriority(TThreadPriority::tpLower);
      break;
    case 3:
      context_.converter.SetThreadPriority(TThreadPriority::tpLowest);
      break;
    default:
      break;  // an unknown value keeps the priority the converter has
  }
}

int BatchController::BuildTasks() {
  // The priority is applied even when no row is checked; the early return then leaves the previous
  // run's vectors as they were.
  ApplyPriority();
  const std::vector<int> rows = context_.list.CheckedRows();
  if (rows.empty()) return 0;

  // The preview player gives up its file before the probe opens the sources.
  if (on_stop_preview_) on_stop_preview_();
  // Refused while a run lasts, before anything its handlers read has changed.
  context_.converter.ClearTasks();
  context_.converter.SetPreview(true);
  checked_rows_.clear();
  tasks_.clear();
  task_effects_.clear();
  skipped_.clear();
  task_ends_.clear();

  const int format_code = context_.settings.FormatCode();
  const std::string extension = FormatProfile(context_.format_ini, format_code).FileExt();
  // A batch never runs more tasks at once than it has rows: a setting of 4 with 2 checked rows
  // gives 2, and the codec threads are shared out over that number.
  simultaneous_ = std::min(context_.settings.Simultaneous(), static_cast<int>(rows.size()));
  const int codec_threads = CodecThreadsFor(simultaneous_);
  try {
    for (int row : rows) BuildTask(row, format_code, extension, codec_threads);
  } catch (...) {
    // Tasks already made would hold their output names until the next start.
    context_.converter.AVProbe().CloseFile();
    context_.converter.ClearTasks();
    checked_rows_.clear();
    tasks_.clear();
    task_effects_.clear();
    throw;
  }
  // The warning covers every job left out and is shown once, after all rows were tried.
  ReportSkipped();
  // The count is the rows that became tasks, which may be fewer than the checked rows.
  return static_cast<int>(checked_rows_.size());
}

void BatchController::BuildTask(int row, int format_code, const std::string& extension,
                                int codec_threads) {
  TCustomMediaConverter& converter = context_.converter;
  engine::TMediaProbe& probe = converter.AVProbe();
  TlvFilesRecord& job = context_.list.Record(row);
  const std::string& source = context_.list.Row(row).Caption;

  engine::TInputOptions input;
  input.FileName = source;
  // A source the probe cannot load is left out with the probe's own error text, and no output name
  // has been taken for it yet.
  if (!probe.LoadFile(source)) {
    skipped_.push_back({source, probe.LastErrMsg()});
    return;
  }
  // The input is given the container format the probe detected.
  input.ForceFormat = probe.FormatName();
  input.StartTime = job.TrimStart;
  engine::TFileStreamInfo source_info;
  probe.GetFileStreamInfo(source_info);

  // The name is taken on disk at once, so that jobs of this batch and other runs writing into
  // the same folder all get names of their own; the task's output replaces the empty file
  // when it is done. Until the task has the name, it is given up again on every way out. A
  // name given for the source is taken exactly: when something has it already, the job is
  // left out with the reason.
  std::string output_path;
  if (given_output_name_) {
    output_path = given_output_name_(source);
    const std::string taken =
        output_path.empty() ? std::string("it has no output name") : ReserveGivenName(output_path);
    if (!taken.empty()) {
      skipped_.push_back({source, taken});
      probe.CloseFile();
      return;
    }
  } else {
    // The reserved name is built from the probe's file name and the format's extension, for
    // example ".mp4" for an extension "mp4".
    output_path = ReserveDestinationName(probe.FileName(), "." + extension, context_.settings,
                                         context_.dialogs);
  }
  bool handed_over = false;
  // handed_over becomes true only after SetOutputFile succeeds, so every early return or exception
  // after this point releases the reserved name.
  const ScopeExit release([&] {
    if (!handed_over) ReleaseDestinationName(output_path);
  });
  // The format's picture fit replaces the crop dialog's choice at every start.
  job.ZoomMode = context_.settings.Ini().ReadString(FormatSectionName(format_code), "parazoom",
                                                    kZoomLetterbox);
  engine::TOutputOptions output;
  output.FileName = output_path;
  // The crop is copied only when some side is positive, so an uncropped job keeps the output's
  // default crop values.
  if (job.CropTop > 0 || job.CropLeft > 0 || job.CropBottom > 0 || job.CropRight > 0) {
    output.CropTop = job.CropTop;
    output.CropBottom = job.CropBottom;
    output.CropLeft = job.CropLeft;
    output.CropRight = job.CropRight;
  }
  if (job.TrimDuration > 0) output.Duration = job.TrimDuration;
  BuildJobOptions(job, format_code, output, probe, input, context_.dialogs, context_.settings.Ini(),
                  context_.format_ini);
  DefaultCodecThreads(input.ExtOptions, output.ExtOptions, codec_threads);

  // A negative index means the converter refused the task; its own error text becomes the reason.
  const int task = converter.AddTask(source, &input);
  if (task < 0) {
    skipped_.push_back({source, converter.LastErrMsg()});
    probe.CloseFile();
    return;
  }
  // Picture adjustments and watermarks apply to jobs with pictures only.
  output.CustomHook = NeedsFrameEffects(job) && !output.DisableVideo;
  if (!converter.SetOutputFile(task, output_path, &output)) {
    skipped_.push_back({source, converter.LastErrMsg()});
    // The task is removed so the converter keeps no task without an output, and the scope exit
    // releases the name.
    converter.RemoveTask(task);
    probe.CloseFile();
    return;
  }
  // From here the name belongs to the task, so leaving the scope no longer releases it.
  handed_over = true;
  probe.CloseFile();
  checked_rows_.push_back(row);
  // The three vectors grow together only here, which keeps their indices matched to task numbers.
  tasks_.push_back({std::move(input), std::move(output),
                    TaskMediaLength(source_info.Duration, job.TrimStart, job.TrimDuration)});
  task_effects_.push_back({EffectsOf(job), job.TrimStart});
}

void BatchController::ReportSkipped() {
  if (skipped_.empty()) return;
  std::string text = "These files cannot be converted and are left out:";
  for (const SkippedJob& job : skipped_)
    text += "\n" + job.SourceFile + ": " + ReasonAbout(job.SourceFile, job.Reason);
  context_.dialogs.MessageBox("Warning", text, platform::DialogIcon::Warning,
                              platform::DialogButtons::Ok);
}

int64_t BatchController::EstimateOf(int task) const {
  // at() throws for a task index outside the built tasks.
  return EstimatedOutputBytes(tasks_.at(task).Output, tasks_.at(task).MediaLength);
}

// Estimates are summed per output folder. Two tasks into one folder estimated at 300 and 200 bytes
// need 500, and the question comes only when that folder's free space is known and below 500 plus
// RoomMargin(500).
bool BatchController::ConfirmRoom() {
  std::map<std::string, int64_t> needed_in;
  for (int task = 0; task < static_cast<int>(tasks_.size()); ++task)
    needed_in[platform::FolderOf(tasks_[task].Output.FileName)] += EstimateOf(task);
  for (const auto& [folder, needed] : needed_in) {
    const std::optional<int64_t> free = free_space_(folder);
    // A folder that needs nothing, or whose free space is unknown, is never asked about.
    if (needed == 0 || !free || *free >= needed + RoomMargin(needed)) continue;
    const platform::DialogResult answer =
        context_.dialogs.MessageBox("Warning", RoomQuestion(folder, *free, needed),
                                    platform::DialogIcon::Question, platform::DialogButtons::YesNo);
    // The first "no" ends the checks, so later folders are not asked about.
    if (answer != platform::DialogResult::Yes) return false;
  }
  return true;
}

void BatchController::StartRun() {
  // The per-task arrays are sized to the built tasks before any notice can index them.
  preview_ = engine::Bitmap24();
  const size_t tasks = checked_rows_.size();
  task_shares_.assign(tasks, 0.0);
  task_begun_.assign(tasks, false);
  task_ended_.assign(tasks, false);
  stopping_for_exit_ = false;
  for (const int row : checked_rows_) context_.list.SetOutcome(row, RowOutcome::kQueued);
  // running_ is set before the converter starts, so a notice of an early end finds the run open.
  running_ = true;
  for (BatchObserver* observer : observers_) observer->BatchStarted(static_cast<int>(tasks));
  try {
    context_.converter.StartTask(simultaneous_);
  } catch (...) {
    // A start that throws is closed like a normal end: queued rows are reset, running_ is cleared
    // and observers are told.
    RunEnded();
    throw;
  }
}

void BatchController::StopRun() { context_.converter.Stop(true); }

void BatchController::StopRunForExit() {
  stopping_for_exit_ = true;
  StopRun();
}

// The batch share is the mean of the task shares. With three tasks at 1.0, 0.5 and 0 the share is
// 0.5, and left is 2 when only the first has ended.
void BatchController::TellProgress() {
  if (task_shares_.empty()) return;
  double done = 0;
  for (const double share : task_shares_) done += share;
  const int left = static_cast<int>(std::count(task_ended_.begin(), task_ended_.end(), false));
  const double share = done / static_cast<double>(task_shares_.size());
  for (BatchObserver* observer : observers_) observer->BatchProgress(share, left);
}

void BatchController::ConverterProgress(TCustomMediaConverter* /*Sender*/,
                                        engine::TProgressInfo* AProgressInfo) {
  const int task = AProgressInfo->TaskIndex;
  // Notices for tasks outside the current run are ignored.
  if (task < 0 || task >= static_cast<int>(checked_rows_.size())) return;
  const int row = checked_rows_[task];
  const ProgressLabels labels = MakeProgressLabels(*AProgressInfo, context_.converter.TasksCount(),
                                                   context_.list.Row(row).Caption);
  // A negative percentage leaves the row's text as it was.
  if (labels.Percent >= 0) context_.list.SetProgress(row, std::to_string(labels.Percent) + "%");
  if (view_) view_->ShowProgress(labels);
  // Once a task has ended, its share stays 1.0, because later notices for it are ignored.
  // task_begun_ lets RecordTaskEnd tell a stopped file from one never reached.
  if (task < static_cast<int>(task_shares_.size()) && !task_ended_[task]) {
    task_begun_[task] = true;
    if (labels.TotalDuration > 0) {
      // 30 s converted of 120 s gives a share of 0.25; a zero total keeps the previous share.
      task_shares_[task] = std::clamp(
          static_cast<double>(labels.CurrentDuration) / static_cast<double>(labels.TotalDuration),
          0.0, 1.0);
    }
    TellProgress();
  }
}

void BatchController::ConverterTerminate(TCustomMediaConverter* /*Sender*/,
                                         const engine::TTerminateInfo& ATerminateInfo) {
  // Notices come on threads of their own; what they change belongs to the main thread.
  platform::MainThread::Run([this, &ATerminateInfo] {
    // A negative task index marks the end of the whole run rather than of one task.
    if (ATerminateInfo.TaskIndex < 0) {
      RunEnded();
    } else {
      TaskEnded(ATerminateInfo);
    }
  });
}

void BatchController::TaskEnded(const engine::TTerminateInfo& info) {
  // Every end is kept, including ones whose index lies outside the run, and the count of kept ends
  // decides when the batch is complete.
  task_ends_.push_back(info);
  if (view_) view_->TaskEnded(info);
  const int tasks = static_cast<int>(checked_rows_.size());
  // A stopped or failed task keeps the last percentage it showed.
  if (info.TaskIndex >= 0 && info.TaskIndex < tasks) RecordTaskEnd(info);
  // The batch's last task may end before others that run beside it: the end-of-batch actions
  // wait for every task, and apply when the last one finished.
  if (static_cast<int>(task_ends_.size()) != tasks) return;
  // Three tasks whose index 2 finished count as finished here even when tasks 0 or 1 failed.
  const bool last_finished =
      std::any_of(task_ends_.begin(), task_ends_.end(),
                  [tasks](const auto& end) { return end.TaskIndex + 1 == tasks && end.Finished; });
  if (last_finished) LastTaskFinished();
}

void BatchController::RecordTaskEnd(const engine::TTerminateInfo& info) {
  // TaskEnded checks the index against checked_rows_ before calling this.
  const int task = info.TaskIndex;
  const int row = checked_rows_[task];
  const bool begun = task < static_cast<int>(task_begun_.size()) && task_begun_[task];
  if (task < static_cast<int>(task_ended_.size())) {
    task_ended_[task] = true;
    task_shares_[task] = 1.0;
  }
  // The checks run in order: finished, a full-disk error, any other error, and last a stop. A full
  // disk is therefore reported with its own reason before the generic error text.
  if (info.Finished) {
    context_.list.SetOutcome(row, RowOutcome::kFinished);
  } else if (info.HasError && IsDiskFullError(info.ErrorMessage)) {
    // The engine has removed what the file had written; the batch goes on, so that the files
    // that still fit in what is left are converted.
    context_.list.SetOutcome(row, RowOutcome::kFailed, DiskFullReason(info.ErrorMessage));
  } else if (info.HasError) {
    context_.list.SetOutcome(row, RowOutcome::kFailed, info.ErrorMessage);
  } else if (!stopping_for_exit_) {
    // A file the stop came to before it began was not converted, nor stopped.
    context_.list.SetOutcome(row, begun ? RowOutcome::kStopped : RowOutcome::kNone);
  }  // a file stopped because the program closes stays to be continued
  TellProgress();
}

void BatchController::LastTaskFinished() {
  // Without a progress view neither end-of-batch action happens.
  if (!view_) return;
  if (view_->OpenFolderWhenDone()) {
    // The folder opened is the output folder setting.
    context_.open_folder(context_.settings.Folder(FolderSetting::kOutput));
  }
  if (view_->ShutDownWhenDone()) context_.power_off.Request();
}

void BatchController::RunEnded() {
  BatchSummary summary;
  summary.total = static_cast<int>(checked_rows_.size());
  summary.interrupted = stopping_for_exit_;
  summary.output_folder = context_.settings.Folder(FolderSetting::kOutput);
  // Counts come from the ends kept during the run; failed files are listed by row caption, in the
  // order they ended.
  for (const engine::TTerminateInfo& end : task_ends_) {
    if (end.Finished) ++summary.converted;
    if (end.HasError && end.TaskIndex >= 0 && end.TaskIndex < summary.total)
      summary.failed.push_back(context_.list.Row(checked_rows_[end.TaskIndex]).Caption);
  }
  // Files the run never came to are part of no batch any more, unless the program closes.
  if (!stopping_for_exit_) {
    for (const int row : checked_rows_) {
      if (context_.list.Row(row).Outcome == RowOutcome::kQueued)
        context_.list.SetOutcome(row, RowOutcome::kNone);
    }
  }
  // The commands come back, and the converter's tasks are cleared, before running_ falls.
  // Observers and the view hear of the end only after that.
  if (on_run_ended_) on_run_ended_();
  context_.converter.ClearTasks();
  running_ = false;
  for (BatchObserver* observer : observers_) observer->BatchEnded(summary);
  if (view_) view_->Close();
}

void BatchController::ConverterPreviewBitmap(TCustomMediaConverter* /*Sender*/,
                                             const engine::TPreviewInfo& APreviewInfo) {
  const engine::Bitmap24* picture = APreviewInfo.Bitmap;
  // A missing or empty picture keeps the previous one.
  if (picture && picture->Width() > 0 && picture->Height() > 0) {
    preview_ = *picture;
    // A sample aspect of 32/27 gives about 1.185; a missing or zero part gives square pixels.
    preview_pixel_shape_ =
        APreviewInfo.SampleAspectNum > 0 && APreviewInfo.SampleAspectDen > 0
            ? static_cast<double>(APreviewInfo.SampleAspectNum) / APreviewInfo.SampleAspectDen
            : 1.0;
  }
}

void BatchController::ConverterCustomHook(TCustomMediaConverter* /*Sender*/,
                                          engine::THookInfo* AHookInfo) {
  const int task = AHookInfo->TaskIndex;
  // Frames of tasks without effects, and hook calls without a bitmap, are passed over.
  if (task < 0 || task >= static_cast<int>(task_effects_.size()) || !AHookInfo->Bitmap) return;
  const TaskEffects& of_task = task_effects_[task];
  // The time passed counts from the source's start: a trim_start of 10000000 and a PTS of 2000000
  // give 12000000.
  DrawPlannedFrameEffects(*AHookInfo, of_task.effects, of_task.trim_start + AHookInfo->PTS);
}

void BatchController::ConverterCustomHookPlan(TCustomMediaConverter* /*Sender*/,
                                              engine::THookPlan* APlan) {
  const int task = APlan->TaskIndex;
  // A task without effects of its own is left alone.
  if (task < 0 || task >= static_cast<int>(task_effects_.size())) {
    // An empty row range, with FirstRow equal to EndRow at 0, plans no rows.
    APlan->FirstRow = APlan->EndRow = 0;
    return;
  }
  const TaskEffects& of_task = task_effects_[task];
  // The plan uses the same source-based time as ConverterCustomHook, so planned rows match the
  // frame that is drawn.
  PlanFrameEffects(*APlan, of_task.effects, of_task.trim_start + APlan->PTS);
}

}  // namespace korvex::workflow
