// The run of the converter's tasks: starting, stopping and pausing them, and the dispatchers
// through which the tasks raise the component's events.
#include <exception>
#include <optional>

#include "engine/converter/media_converter.h"
#include "engine/engine_logger.h"
#include "platform/main_thread.h"

namespace korvex::engine {

namespace {

TProgressInfo ProgressInfo(int task_index, const TranscodeProgress& progress) {
  TProgressInfo info;
  info.TaskIndex = task_index;
  info.FileIndex = progress.FileIndex;
  info.FrameNumber = progress.FrameNumber;
  info.FPS = progress.FPS;
  info.Quality = progress.Quality;
  info.BitRate = progress.BitRate;
  info.CurrentSize = progress.CurrentSize;
  info.CurrentDuration = progress.CurrentDuration;
  info.TotalDuration = progress.TotalDuration;
  return info;
}

}  // namespace

TCustomMediaConverter::TaskPtr TCustomMediaConverter::TakeNextTask() {
  TaskPtr task = tasks_[static_cast<size_t>(next_index_)];
  --tasks_to_start_;
  ++next_index_;
  task->SetProgressInterval(static_cast<int64_t>(progress_interval_ms_) * 1000);
  task->SetKeepStoppedOutput(keep_stopped_outputs_);
  // The run is paused, not only the tasks running when Pause came: one that starts now (the
  // last one has just ended) waits for Resume like the others.
  if (paused_ && threaded_) task->HoldAtStart();
  return task;
}

void TCustomMediaConverter::StartOne(ConversionTask& task) {
  bool threaded;
  {
    std::lock_guard lock(state_mutex_);
    threaded = threaded_;
  }
  task.Start(threaded, thread_priority_);
}

void TCustomMediaConverter::StartTask(int thread_count) {
  bool empty;
  {
    std::lock_guard lock(state_mutex_);
    RefuseWhileWorking("StartTask");
    finished_count_ = 0;
    next_index_ = 0;
    tasks_to_start_ = static_cast<int>(tasks_.size());
    all_done_ = false;
    threaded_ = thread_count > 0;
    working_ = true;
    paused_ = false;
    empty = tasks_.empty();
  }
  if (empty) {
    // A run without tasks ends at once, so that the caller learns of it and can clear it.
    FinishRun(Copy(on_terminate_), thread_count > 0);
    return;
  }
  int started = 0;
  for (;;) {
    TaskPtr task;
    {
      std::lock_guard lock(state_mutex_);
      if (tasks_to_start_ <= 0 || (threaded_ && started >= thread_count)) break;
      task = TakeNextTask();
    }
    ++started;
    StartOne(*task);
  }
}

void TCustomMediaConverter::Stop(bool wait_for_stop) {
  std::vector<TaskPtr> tasks;
  {
    std::lock_guard lock(state_mutex_);
    tasks_to_start_ = 0;
    tasks = tasks_;
  }
  for (const TaskPtr& task : tasks) {
    if (task->Terminated()) continue;
    if (!task->Running() && task->TerminateUnstarted()) {
      if (wait_for_stop) task->WaitForTermination();
      continue;
    }
    task->RequestBreak();
    if (wait_for_stop) task->WaitForWorker();
  }
}

void TCustomMediaConverter::Pause() {
  std::lock_guard lock(state_mutex_);
  paused_ = working_;
  for (const TaskPtr& task : tasks_) task->Pause();
}

void TCustomMediaConverter::Resume() {
  std::lock_guard lock(state_mutex_);
  paused_ = false;
  for (const TaskPtr& task : tasks_) task->Resume();
}

void TCustomMediaConverter::RunEvent(const std::function<void()>& event) const {
  if (trigger_in_main_thread_ && !platform::MainThread::IsMainThread())
    platform::MainThread::Run(event);
  else
    event();
}

bool TCustomMediaConverter::HasHookHandler() const { return Assigned(on_custom_hook_); }
bool TCustomMediaConverter::HasPreviewHandler() const { return Assigned(on_preview_bitmap_); }
bool TCustomMediaConverter::HasProgressHandler() const { return Assigned(on_progress_); }

void TCustomMediaConverter::DispatchHook(const ConversionTask& task, THookInfo& info) {
  DoCustomHook(task, info);
}

bool TCustomMediaConverter::DispatchHookPlan(const ConversionTask& task, THookPlan& plan) {
  const TCustomHookPlanEvent handler = Copy(on_custom_hook_plan_);
  if (!handler) return false;
  std::lock_guard lock(hook_mutex_);
  plan.TaskIndex = IndexOf(task);
  handler(this, &plan);
  return true;
}

void TCustomMediaConverter::DispatchPreview(const ConversionTask& task, TPreviewInfo& info) {
  DoPreviewBitmap(task, info);
}

void TCustomMediaConverter::DispatchProgress(const ConversionTask& task,
                                             const TranscodeProgress& progress) {
  DoProgress(task, progress);
}

void TCustomMediaConverter::DispatchTerminate(ConversionTask& task) { DoTerminate(task); }

void TCustomMediaConverter::DoCustomHook(const ConversionTask& task, THookInfo& info) {
  const TCustomHookEvent handler = Copy(on_custom_hook_);
  if (!handler) return;
  std::lock_guard lock(hook_mutex_);
  info.TaskIndex = IndexOf(task);
  std::lock_guard canvas(info.Bitmap->Canvas());
  handler(this, &info);
}

void TCustomMediaConverter::DoPreviewBitmap(const ConversionTask& task, TPreviewInfo& info) {
  const TPreviewBitmapEvent handler = Copy(on_preview_bitmap_);
  if (!handler) return;
  std::lock_guard lock(preview_mutex_);
  info.TaskIndex = IndexOf(task);
  RunEvent([&] { handler(this, info); });
}

void TCustomMediaConverter::DoProgress(const ConversionTask& task,
                                       const TranscodeProgress& progress) {
  const TProgressEvent handler = Copy(on_progress_);
  if (!handler) return;
  std::lock_guard lock(progress_mutex_);
  TProgressInfo info = ProgressInfo(IndexOf(task), progress);
  RunEvent([&] { handler(this, &info); });
}

void TCustomMediaConverter::Notify(const TTerminateEvent& handler, const TTerminateInfo& info,
                                   bool threaded) {
  if (!handler) return;
  if (threaded) {
    notifications_.Launch([this, handler, info] { handler(this, info); });
    return;
  }
  try {
    handler(this, info);
  } catch (const std::exception& error) {
    TEngineLogger::Instance().Log(this, llQuiet, error.what());
  }
}

void TCustomMediaConverter::FinishRun(const TTerminateEvent& handler, bool threaded) {
  const auto mark_done = [this] {
    std::lock_guard state(state_mutex_);
    all_done_ = true;
  };
  // A threaded run counts as done before its final notice's thread starts, so that the
  // handler may clear the tasks; a synchronous one only after the handler has returned.
  if (threaded) mark_done();
  Notify(handler, TTerminateInfo{-1, true, false, {}}, threaded);
  if (!threaded) mark_done();
}

void TCustomMediaConverter::DoTerminate(ConversionTask& task) {
  const TTerminateEvent handler = Copy(on_terminate_);
  const TTerminateInfo info{IndexOf(task), task.Finished(), task.HasError(), task.ErrorMessage()};
  bool threaded;
  bool final_notice = false;
  TaskPtr next;
  {
    std::lock_guard lock(terminate_mutex_);
    std::lock_guard state(state_mutex_);
    threaded = threaded_;
    // A threaded run launches each task's notice under the lock, before counting the task,
    // so the notice of every task is on its way before the one that ends the run.
    if (threaded) Notify(handler, info, true);
    ++finished_count_;
    if (tasks_to_start_ < 1)
      final_notice = finished_count_ >= static_cast<int>(tasks_.size());
    else if (threaded)
      next = TakeNextTask();
  }
  // A synchronous run calls the handler here, outside the locks: it may stop the run, whose
  // never-run tasks then end on threads of their own.
  if (!threaded) Notify(handler, info, false);
  if (final_notice) FinishRun(handler, threaded);
  if (next) next->Start(true, thread_priority_);
}

}  // namespace korvex::engine
