// One task of the converter: its transcoder with the records and probes of its files, the
// hook and preview steps, and the run of the task on a worker thread or on the caller's.
// The task reaches its converter through TaskOwner: the event dispatchers and the notice of
// its end.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/converter/converter_events.h"
#include "engine/converter/hook_step.h"
#include "engine/converter/preview_step.h"
#include "engine/converter/task_signals.h"
#include "engine/media_probe.h"
#include "engine/options/task_options.h"
#include "engine/transcoder/transcoder.h"
#include "engine/transcoder/transcoder_callouts.h"
#include "platform/thread_priority.h"

namespace korvex::engine {

class ConversionTask;

class TaskOwner {
 public:
  virtual bool HasHookHandler() const = 0;
  virtual void DispatchHook(const ConversionTask& task, THookInfo& info) = 0;
  // False when no plan handler is assigned.
  virtual bool DispatchHookPlan(const ConversionTask& task, THookPlan& plan) = 0;
  virtual bool HasPreviewHandler() const = 0;
  virtual void DispatchPreview(const ConversionTask& task, TPreviewInfo& info) = 0;
  virtual bool HasProgressHandler() const = 0;
  virtual void DispatchProgress(const ConversionTask& task, const TranscodeProgress& progress) = 0;
  // Called once when the task has ended (or was ended before it ever ran).
  virtual void DispatchTerminate(ConversionTask& task) = 0;

 protected:
  ~TaskOwner() = default;
};

class ConversionTask final : public TranscoderCallouts {
 public:
  // `sender` is the converter, named in log lines.
  ConversionTask(TaskOwner& owner, const TEngineComponent* sender, uint8_t preview_flags);
  // A running task is stopped first. Returns only after the task's worker and its termination
  // thread have exited, so nothing of the task is used after it is gone.
  ~ConversionTask() override;
  ConversionTask(const ConversionTask&) = delete;
  ConversionTask& operator=(const ConversionTask&) = delete;

  // The task's files. An input is opened at once, to be described (InputProbe); an output is
  // tried at once on the inputs, so that refused options or an unwritable file are known
  // before the run. Then every file is closed again: a task holds no file before it starts,
  // when it opens them anew, nor after it has ended, so a batch of any length needs
  // descriptors only for the tasks that run. False leaves the reason in LastError().
  bool AddInput(std::string_view file_name, const TInputOptions* options);
  bool AddOutput(std::string_view file_name, const TOutputOptions* options);
  const std::string& LastError() const { return last_error_; }
  // The probe of an input; a task whose files were closed opens its inputs again for it (they
  // stay open until the task starts or gets another file). std::out_of_range for an index
  // that names no input; EngineException when the inputs cannot be opened again.
  TMediaProbe& InputProbe(int index);

  void SetPreviewFlags(uint8_t flags) { preview_.SetFlags(flags); }
  // Least time between two progress reports; 500,000 µs until set.
  void SetProgressInterval(int64_t microseconds) { transcoder_.SetProgressInterval(microseconds); }
  // False: a stop removes what the task wrote, as a failure does. Set before Start.
  void SetKeepStoppedOutput(bool keep) { keep_stopped_output_ = keep; }

  // Runs the task, on a new worker thread at `priority` or here to its end. A task that has
  // already been started, or ended without running, is not started again. A task without an
  // output or input file ends at once with that failure.
  void Start(bool threaded, platform::TThreadPriority priority);

  bool Running() const { return state_ == State::kRunning; }
  bool Terminated() const { return state_ == State::kTerminated; }

  // Asks a running task to end after its current packet, and lets a paused one go on.
  void RequestBreak();
  // Waits until the worker has finished; on the main thread in 20 ms slices that run the
  // main thread's hand-offs, so a worker waiting for an event there is released.
  void WaitForWorker() const;
  // Ends a task that never ran, on a short-lived thread of its own that delivers its notice.
  // False when the task has already been started or has ended.
  bool TerminateUnstarted();
  // Waits, without pumping, until the notice of TerminateUnstarted has been delivered.
  void WaitForTermination() const;

  // Holds the worker at its next packet until Resume; only a task with a worker is paused.
  void Pause();
  void Resume();
  // A task about to start in a paused run: its worker waits at its first packet until Resume.
  void HoldAtStart();

  // The outcome, read once the task has terminated.
  bool Finished() const { return finished_; }
  bool HasError() const { return has_error_; }
  std::string ErrorMessage() const;

  // TranscoderCallouts
  bool HookPresent() const override;
  bool PreviewOn() const override;
  bool PreprocessOnAnyThread() const override;
  bool PreprocessVideoFrame(AVFrame& frame, int frame_number, int64_t pts_us) override;
  void PreviewFrame(const AVFrame& picture, int frame_number, int64_t pts_us) override;
  bool HasProgressHandler() const override;
  void Progress(const TranscodeProgress& progress) override;
  void BeforePacket() override;

 private:
  enum class State { kCreated, kRunning, kTerminated };

  void Run();
  void Fail(const std::string& message);
  // Runs one closing step; its failure is recorded like a failure of the task.
  template <typename Step>
  void Guarded(Step step);
  // Opens the trial transcoder with the inputs added so far, and their outputs when asked;
  // false with the reason in last_error_.
  bool OpenTrial(bool with_outputs);
  // Closes the trial's files; what it wrote goes.
  void CloseTrial();
  // Opens the task's files for its run; false after recording the failure.
  bool OpenFiles();
  // Gives up the names this process reserved for outputs that were not published.
  void ReleaseOutputNames() const;
  // Closes the files of a task that ends without running, then terminates it.
  void EndUnrun();
  void Terminate();

  TaskOwner& owner_;
  const TEngineComponent* sender_;
  TTranscoder transcoder_;  // opens the files when the task starts
  // The files added, opened again when the task starts.
  struct InputFile {
    std::string name;
    std::optional<TInputOptions> options;
  };
  struct OutputFile {
    std::string name;
    std::optional<TOutputOptions> options;
  };
  std::vector<InputFile> inputs_;
  std::vector<OutputFile> outputs_;
  // The files added so far, opened to try a new file or describe the inputs; used on the
  // caller's thread only, before the task starts.
  std::unique_ptr<TTranscoder> trial_;
  bool trial_has_outputs_ = false;
  std::string last_error_;
  HookStep hook_;        // used by the one thread that pre-processes the pictures
  PreviewStep preview_;  // its flags may change from any thread

  std::atomic<State> state_{State::kCreated};
  std::atomic<bool> threaded_{false};
  // Written by the running thread before the task's end is dispatched.
  std::atomic<bool> finished_{false};
  std::atomic<bool> has_error_{false};
  std::atomic<bool> keep_stopped_output_{true};
  mutable std::mutex error_mutex_;
  std::string error_message_;  // guarded by error_mutex_

  PauseGate gate_;
  ManualResetSignal worker_done_{true};
  ManualResetSignal termination_done_{true};
  // Both threads are assigned and joined under thread_mutex_, so a task that ends before its
  // starter has stored the thread is still joined.
  std::mutex thread_mutex_;
  std::thread worker_;
  std::thread termination_thread_;
};

}  // namespace korvex::engine
