#include "engine/converter/conversion_task.h"

#include <chrono>
#include <exception>
#include <system_error>
#include <utility>

#include "engine/engine_exception.h"
#include "engine/engine_logger.h"
#include "engine/frame_hooks/frame_hook_modules.h"
#include "platform/staged_file.h"

namespace korvex::engine {

namespace {

void JoinUnlessSelf(std::thread& thread) {
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id())
    thread.detach();  // a task freed from its own thread: nothing of it runs after this
  else
    thread.join();
}

}  // namespace

template <typename Step>
void ConversionTask::Guarded(Step step) {
  try {
    step();
  } catch (const std::exception& error) {
    Fail(error.what());
  }
}

ConversionTask::ConversionTask(TaskOwner& owner, const TEngineComponent* sender,
                               uint8_t preview_flags)
    : owner_(owner), sender_(sender), transcoder_(sender), hook_(sender), preview_(sender) {
  preview_.SetFlags(preview_flags);
  transcoder_.SetCallouts(this);
}

ConversionTask::~ConversionTask() {
  RequestBreak();
  std::thread worker;
  std::thread termination;
  {
    std::lock_guard lock(thread_mutex_);
    worker = std::move(worker_);
    termination = std::move(termination_thread_);
  }
  JoinUnlessSelf(worker);
  JoinUnlessSelf(termination);
  ReleaseOutputNames();  // a task that never ran
}

bool ConversionTask::OpenTrial(bool with_outputs) {
  if (trial_ && (trial_has_outputs_ || !with_outputs || outputs_.empty())) return true;
  CloseTrial();
  trial_ = std::make_unique<TTranscoder>(sender_);
  trial_has_outputs_ = with_outputs;
  for (const InputFile& input : inputs_) {
    if (!trial_->AddInput(input.name, input.options ? &*input.options : nullptr)) {
      last_error_ = trial_->ErrorText();
      CloseTrial();
      return false;
    }
  }
  if (!with_outputs) return true;
  for (const OutputFile& output : outputs_) {
    if (!trial_->AddOutput(output.name, output.options ? &*output.options : nullptr)) {
      last_error_ = trial_->ErrorText();
      CloseTrial();
      return false;
    }
  }
  return true;
}

void ConversionTask::CloseTrial() {
  if (!trial_) return;
  trial_->DiscardOutputs();  // what the trial wrote goes; the names the task was given stay
  trial_->CloseFiles();
  trial_.reset();
}

bool ConversionTask::AddInput(std::string_view file_name, const TInputOptions* options) {
  if (!OpenTrial(true)) return false;
  const bool added = trial_->AddInput(file_name, options);
  if (!added) last_error_ = trial_->ErrorText();
  if (added)
    inputs_.push_back({std::string(file_name), options ? std::optional(*options) : std::nullopt});
  // Until an output is added the inputs stay open, to be described.
  if (!outputs_.empty()) CloseTrial();
  return added;
}

bool ConversionTask::AddOutput(std::string_view file_name, const TOutputOptions* options) {
  if (!OpenTrial(true)) return false;
  const bool added = trial_->AddOutput(file_name, options);
  if (!added) last_error_ = trial_->ErrorText();
  CloseTrial();
  if (added)
    outputs_.push_back({std::string(file_name), options ? std::optional(*options) : std::nullopt});
  return added;
}

TMediaProbe& ConversionTask::InputProbe(int index) {
  // A task whose files were closed opens its inputs again to describe them.
  if (!OpenTrial(false)) throw EngineException(last_error_);
  return trial_->InputProbe(index);
}

bool ConversionTask::OpenFiles() {
  for (const InputFile& input : inputs_) {
    if (!transcoder_.AddInput(input.name, input.options ? &*input.options : nullptr)) {
      Fail(transcoder_.ErrorText());
      return false;
    }
  }
  for (const OutputFile& output : outputs_) {
    if (!transcoder_.AddOutput(output.name, output.options ? &*output.options : nullptr)) {
      Fail(transcoder_.ErrorText());
      return false;
    }
  }
  return true;
}

void ConversionTask::ReleaseOutputNames() const {
  for (const OutputFile& output : outputs_) platform::ReleaseReservedFile(output.name);
}

std::string ConversionTask::ErrorMessage() const {
  std::lock_guard lock(error_mutex_);
  return error_message_;
}

void ConversionTask::Fail(const std::string& message) {
  TEngineLogger::Instance().Log(sender_, llQuiet, message);
  std::lock_guard lock(error_mutex_);
  has_error_ = true;
  error_message_ = message;
}

void ConversionTask::Start(bool threaded, platform::TThreadPriority priority) {
  // Reset before the task counts as running, so that a Stop which sees it running waits
  // for its worker.
  if (threaded) worker_done_.Reset();
  State expected = State::kCreated;
  if (!state_.compare_exchange_strong(expected, State::kRunning)) {
    if (threaded) worker_done_.Set();
    return;
  }
  threaded_ = threaded;
  // The trial's files close before the run opens them again.
  CloseTrial();
  const char* missing = nullptr;
  if (outputs_.empty())
    missing = "At least one output file must be specified";
  else if (inputs_.empty())
    missing = "At least one input file must be specified";
  if (missing) {
    Fail(missing);
    EndUnrun();
    worker_done_.Set();
    return;
  }
  finished_ = false;
  if (!threaded) {
    Run();
    return;
  }
  try {
    std::lock_guard lock(thread_mutex_);
    worker_ = std::thread([this, priority] {
      platform::SetCurrentThreadPriority(priority);
      Run();
      worker_done_.Set();
    });
  } catch (const std::system_error& error) {
    Fail(error.what());  // no thread could be made
    EndUnrun();
    worker_done_.Set();
  }
}

void ConversionTask::Run() {
  try {
    // A task stopped before it started opens nothing.
    if (!transcoder_.StopRequested() && OpenFiles()) transcoder_.Transcode();
  } catch (const std::exception& error) {
    Fail(error.what());
  }
  finished_ = transcoder_.Finished();
  Guarded([this] { transcoder_.CloseCodecs(); });
  // A failed task's output is removed; a stopped one's stays, as the user asked for it, unless
  // the owner wants a file under an output's name to mean a finished one.
  if (has_error_ || (!finished_ && !keep_stopped_output_)) transcoder_.DiscardOutputs();
  Guarded([this] { transcoder_.CloseFiles(); });
  // An output that could not be put in place leaves the task unfinished.
  if (has_error_) finished_ = false;
  ReleaseOutputNames();
  Guarded([this] {
    hook_.Reset();
    preview_.Reset();
  });
  Terminate();
}

void ConversionTask::EndUnrun() {
  // A task that never ran leaves no empty output file behind.
  Guarded([this] { transcoder_.CloseFiles(); });
  ReleaseOutputNames();
  Terminate();
}

void ConversionTask::Terminate() {
  state_ = State::kTerminated;
  try {
    owner_.DispatchTerminate(*this);
  } catch (const std::exception& error) {
    TEngineLogger::Instance().Log(sender_, llQuiet, error.what());
  }
}

void ConversionTask::RequestBreak() {
  transcoder_.RequestStop();
  gate_.Open();
}

void ConversionTask::WaitForWorker() const {
  worker_done_.WaitPumping(std::chrono::milliseconds(20));
}

bool ConversionTask::TerminateUnstarted() {
  State expected = State::kCreated;
  if (!state_.compare_exchange_strong(expected, State::kRunning)) return false;
  std::lock_guard lock(thread_mutex_);
  termination_done_.Reset();
  termination_thread_ = std::thread([this] {
    EndUnrun();
    termination_done_.Set();
  });
  return true;
}

void ConversionTask::WaitForTermination() const { termination_done_.Wait(); }

void ConversionTask::Pause() {
  if (Running() && threaded_) gate_.Close();
}

void ConversionTask::Resume() { gate_.Open(); }

void ConversionTask::HoldAtStart() { gate_.Close(); }

bool ConversionTask::HookPresent() const { return transcoder_.CustomHookAsked() && hook_.Active(); }

// A task run on the caller's thread raises every event there, the hook included.
bool ConversionTask::PreprocessOnAnyThread() const { return threaded_ || !HookPresent(); }

bool ConversionTask::PreviewOn() const { return preview_.Flags() != 0; }

bool ConversionTask::PreprocessVideoFrame(AVFrame& frame, int frame_number, int64_t pts_us) {
  if (!HookPresent()) return false;
  // Without a handler the frame keeps its picture: a colour round trip for nothing would
  // only cost time and precision.
  if (owner_.HasHookHandler())
    hook_.Run(
        frame, frame_number, pts_us,
        [this](THookPlan& plan) { return owner_.DispatchHookPlan(*this, plan); },
        [this](THookInfo& info) { owner_.DispatchHook(*this, info); }, transcoder_.HookModules());
  return true;
}

void ConversionTask::PreviewFrame(const AVFrame& picture, int frame_number, int64_t pts_us) {
  preview_.Run(
      picture, frame_number, pts_us, [this] { return owner_.HasPreviewHandler(); },
      [this](TPreviewInfo& info) { owner_.DispatchPreview(*this, info); });
}

bool ConversionTask::HasProgressHandler() const { return owner_.HasProgressHandler(); }

void ConversionTask::Progress(const TranscodeProgress& progress) {
  owner_.DispatchProgress(*this, progress);
}

void ConversionTask::BeforePacket() { gate_.Pass(); }

}  // namespace korvex::engine
