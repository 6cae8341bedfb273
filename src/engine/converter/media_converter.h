// The converter component: an ordered list of conversion tasks, run synchronously in the
// caller's thread or on worker threads, several at a time, with progress, preview pictures,
// a per-frame hook and the end of each task and of the run delivered as events.
//
//   TMediaConverter converter;
//   converter.SetOnTerminate([](TCustomMediaConverter*, const TTerminateInfo& info) { ... });
//   int task = converter.AddTask(source, &input_options);        // -1: see LastErrMsg()
//   converter.SetOutputFile(task, destination, &output_options);  // false: see LastErrMsg()
//   converter.StartTask(1);  // one worker at a time; 0 runs every task here before returning
//
// Threads: every operation is meant for the main thread. OnProgress and OnPreviewBitmap run
// on the main thread while the worker waits (unless TriggerEventInMainThread is off);
// OnCustomHook runs on a thread of the task (the one that runs it, the one that decodes its
// pictures, or the one after it that hooks and filters them), one call at a time and in frame order
// for each task, while tasks that run at once may call it at the same time; OnTerminate runs on a
// short-lived thread of its own in a threaded run, the notices of one run in the order they were
// raised, the final one (task index -1) last. A batch must be cleared (ClearTasks) before the next
// one is built.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/converter/conversion_task.h"
#include "engine/converter/converter_events.h"
#include "engine/converter/notification_threads.h"
#include "engine/engine_component.h"
#include "engine/media_probe.h"
#include "engine/options/task_options.h"
#include "platform/thread_priority.h"

namespace korvex::engine {

using platform::TThreadPriority;

class TCustomMediaConverter : public TEngineComponent, private TaskOwner {
 public:
  TCustomMediaConverter();
  // Stops every running task and waits for it and for every notice still to be delivered.
  ~TCustomMediaConverter() override;

  // Published properties.
  const std::string& About() const { return about_; }
  void SetAbout(std::string about) { about_ = std::move(about); }
  static const char* Version() { return "3.3"; }
  bool Preview() const { return preview_; }
  void SetPreview(bool preview);
  bool PreviewBitmap() const { return preview_bitmap_; }
  void SetPreviewBitmap(bool preview_bitmap);
  // Milliseconds between two progress reports of a task; below 100 is stored as 100.
  int ProgressInterval() const { return progress_interval_ms_; }
  void SetProgressInterval(int milliseconds);
  TThreadPriority ThreadPriority() const { return thread_priority_; }
  void SetThreadPriority(TThreadPriority priority) { thread_priority_ = priority; }
  bool TriggerEventInMainThread() const { return trigger_in_main_thread_; }
  void SetTriggerEventInMainThread(bool value) { trigger_in_main_thread_ = value; }
  // Whether a task stopped before its end keeps what it wrote under its output's name
  // (true, the default: playable as far as it came) or leaves nothing, as a failed task does,
  // for callers that take a file under an output's name for a finished one. Tasks started
  // afterwards follow it.
  bool KeepStoppedOutputs() const { return keep_stopped_outputs_; }
  void SetKeepStoppedOutputs(bool keep) { keep_stopped_outputs_ = keep; }

  void SetOnCustomHook(TCustomHookEvent handler);
  // Optional, beside OnCustomHook: tells the hook, frame by frame, what OnCustomHook will do
  // (THookPlan), so that it converts no more of the frame than that. It runs on the thread
  // and under the lock of OnCustomHook, just before it. Without it every hooked frame makes
  // the whole trip to the bitmap and back.
  void SetOnCustomHookPlan(TCustomHookPlanEvent handler);
  void SetOnPreviewBitmap(TPreviewBitmapEvent handler);
  void SetOnProgress(TProgressEvent handler);
  void SetOnTerminate(TTerminateEvent handler);

  // Loads the converter's media libraries from `folder`; false leaves the reason in
  // LastErrMsg().
  bool LoadAVLib(const std::string& folder);

  // Opens `file_name` as the input of a new task, with the record when given (its FileName
  // defaults to `file_name`). The task's index, or -1 with the reason in LastErrMsg().
  // Refused while working.
  int AddTask(const std::string& file_name, const TInputOptions* options = nullptr);
  // Adds an output file to a task; false with the reason in LastErrMsg(). Refused while
  // working; an index outside the list raises std::out_of_range.
  bool SetOutputFile(int task_index, const std::string& file_name,
                     const TOutputOptions* options = nullptr);
  // Frees every task and ends the run. Refused while a run has not delivered its final notice.
  void ClearTasks();
  // Frees one task; the later ones move down. Refused while working.
  void RemoveTask(int task_index);
  // Starts the run: 0 runs the tasks here one after another; n runs at most n at once on
  // worker threads. Refused while working.
  void StartTask(int thread_count);
  // Ends the run: running tasks are asked to stop, tasks that never ran get their notice.
  // With `wait_for_stop` it returns once they have ended.
  void Stop(bool wait_for_stop);
  // Holds every running worker at its next packet, and lets them go on.
  void Pause();
  void Resume();

  int TasksCount() const;
  // The probe of an input of a task, filled when the input was opened; only until an output is
  // added (std::out_of_range after that), since a task then closes its files until it runs.
  TMediaProbe& AVProbes(int task_index, int file_index) const;
  const std::string& LastErrMsg() const { return last_err_msg_; }
  TMediaProbe& AVProbe() { return probe_; }

  // The run's counters and flags.
  int FinishedCount() const;
  int TasksToStart() const;
  bool Working() const;
  bool AllDone() const;
  bool Threaded() const;

 protected:
  // The dispatchers of the four events, in this order; a descendant may take them over.
  virtual void DoCustomHook(const ConversionTask& task, THookInfo& info);
  virtual void DoPreviewBitmap(const ConversionTask& task, TPreviewInfo& info);
  virtual void DoProgress(const ConversionTask& task, const TranscodeProgress& progress);
  virtual void DoTerminate(ConversionTask& task);

 private:
  using TaskPtr = std::shared_ptr<ConversionTask>;

  // TaskOwner
  bool HasHookHandler() const override;
  void DispatchHook(const ConversionTask& task, THookInfo& info) override;
  bool DispatchHookPlan(const ConversionTask& task, THookPlan& plan) override;
  bool HasPreviewHandler() const override;
  void DispatchPreview(const ConversionTask& task, TPreviewInfo& info) override;
  bool HasProgressHandler() const override;
  void DispatchProgress(const ConversionTask& task, const TranscodeProgress& progress) override;
  void DispatchTerminate(ConversionTask& task) override;

  void RefuseWhileWorking(const char* operation) const;  // with state_mutex_ held
  const TaskPtr& TaskAt(int task_index) const;           // with state_mutex_ held
  int IndexOf(const ConversionTask& task) const;
  TaskPtr TakeNextTask();  // with state_mutex_ held
  void StartOne(ConversionTask& task);
  // Runs `event` on the main thread when asked to and not there already, else here.
  void RunEvent(const std::function<void()>& event) const;
  void Notify(const TTerminateEvent& handler, const TTerminateInfo& info, bool threaded);
  // Delivers the run's final notice and marks the run done.
  void FinishRun(const TTerminateEvent& handler, bool threaded);
  uint8_t PreviewFlags() const;

  // The handlers may be set while tasks run: they are read and written under handlers_mutex_,
  // and a dispatcher calls its own copy.
  template <typename Event>
  void Assign(Event& member, Event handler) {
    std::lock_guard lock(handlers_mutex_);
    member = std::move(handler);
  }
  template <typename Event>
  Event Copy(const Event& member) const {
    std::lock_guard lock(handlers_mutex_);
    return member;
  }
  template <typename Event>
  bool Assigned(const Event& member) const {
    std::lock_guard lock(handlers_mutex_);
    return static_cast<bool>(member);
  }

  std::string about_;
  std::atomic<bool> preview_{false};
  std::atomic<bool> preview_bitmap_{false};
  std::atomic<int> progress_interval_ms_{500};
  std::atomic<TThreadPriority> thread_priority_{TThreadPriority::tpNormal};
  std::atomic<bool> trigger_in_main_thread_{true};
  std::atomic<bool> keep_stopped_outputs_{true};

  mutable std::mutex handlers_mutex_;  // guards the four handlers
  TCustomHookEvent on_custom_hook_;
  TCustomHookPlanEvent on_custom_hook_plan_;
  TPreviewBitmapEvent on_preview_bitmap_;
  TProgressEvent on_progress_;
  TTerminateEvent on_terminate_;

  // One lock per event kind: handlers of one kind never overlap.
  std::mutex hook_mutex_;
  std::mutex preview_mutex_;
  std::mutex progress_mutex_;
  std::mutex terminate_mutex_;  // also orders the run's bookkeeping of ended tasks

  std::string last_err_msg_;  // main thread
  TMediaProbe probe_;

  NotificationThreads notifications_;
  mutable std::mutex state_mutex_;  // guards everything below; taken after terminate_mutex_
  // Shared so that a Stop in progress keeps the tasks it works on alive when a notice's
  // handler clears the list meanwhile.
  std::vector<TaskPtr> tasks_;
  int finished_count_ = 0;
  int next_index_ = -1;
  int tasks_to_start_ = 0;
  bool all_done_ = false;
  bool threaded_ = false;
  bool working_ = false;
  // Between Pause and Resume: tasks that start meanwhile start held.
  bool paused_ = false;
};

class TMediaConverter final : public TCustomMediaConverter {};

}  // namespace korvex::engine
