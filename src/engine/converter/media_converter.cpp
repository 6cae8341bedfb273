/*
 * Keeps the converter's task list and its settings. Tasks are created with an input, given
 * outputs, listed, probed and removed only while no run is working; state_mutex_ guards the list
 * and the run counters that the start, stop and terminate code moves. The preview and progress
 * setters forward their values to the tasks, and the handler setters store the events the
 * dispatchers copy. The destructor stops every task and waits for the threads and notices that
 * still refer to the converter.
 */
#include "engine/converter/media_converter.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/engine_exception.h"
#include "engine/library_loader.h"

namespace korvex::engine {

TCustomMediaConverter::TCustomMediaConverter() = default;

TCustomMediaConverter::~TCustomMediaConverter() {
  std::vector<TaskPtr> tasks;
  {
    std::lock_guard lock(state_mutex_);
    // Zeroing tasks_to_start_ first keeps a task that is ending now from starting the next one.
    tasks_to_start_ = 0;
    tasks = tasks_;
  }
  // Every task is asked to break before any is waited for, so that they wind down together rather
  // than one after another.
  for (const TaskPtr& task : tasks) task->RequestBreak();
  for (const TaskPtr& task : tasks)
    if (task->Running()) task->WaitForWorker();
  tasks.clear();
  {
    std::lock_guard lock(state_mutex_);
    tasks.swap(tasks_);
  }
  tasks.clear();  // joins what is left of the tasks' threads
  // Launched terminate notices capture this, so they must all have ended before the members go.
  notifications_.WaitAll();
}

void TCustomMediaConverter::SetPreview(bool preview) {
  preview_ = preview;
  // New tasks get these flags in AddTask; existing ones are updated here. For example, preview
  // true and preview_bitmap false give kPreviewWindowBit alone.
  const uint8_t flags = PreviewFlags();
  std::lock_guard lock(state_mutex_);
  for (const TaskPtr& task : tasks_) task->SetPreviewFlags(flags);
}

void TCustomMediaConverter::SetPreviewBitmap(bool preview_bitmap) {
  preview_bitmap_ = preview_bitmap;
  const uint8_t flags = PreviewFlags();
  std::lock_guard lock(state_mutex_);
  for (const TaskPtr& task : tasks_) task->SetPreviewFlags(flags);
}

uint8_t TCustomMediaConverter::PreviewFlags() const {
  return static_cast<uint8_t>((preview_ ? kPreviewWindowBit : 0) |
                              (preview_bitmap_ ? kPreviewBitmapBit : 0));
}

void TCustomMediaConverter::SetProgressInterval(int milliseconds) {
  // The interval never drops below 100 ms: 50 becomes 100, which TakeNextTask hands to each task
  // as 100000 microseconds.
  progress_interval_ms_ = std::max(milliseconds, 100);
}

void TCustomMediaConverter::SetOnCustomHook(TCustomHookEvent handler) {
  Assign(on_custom_hook_, std::move(handler));
}
void TCustomMediaConverter::SetOnCustomHookPlan(TCustomHookPlanEvent handler) {
  Assign(on_custom_hook_plan_, std::move(handler));
}
void TCustomMediaConverter::SetOnPreviewBitmap(TPreviewBitmapEvent handler) {
  Assign(on_preview_bitmap_, std::move(handler));
}
void TCustomMediaConverter::SetOnProgress(TProgressEvent handler) {
  Assign(on_progress_, std::move(handler));
}
void TCustomMediaConverter::SetOnTerminate(TTerminateEvent handler) {
  Assign(on_terminate_, std::move(handler));
}

bool TCustomMediaConverter::LoadAVLib(const std::string& folder) {
  return TLibraryLoader::Instance().LoadLibsFrom(folder, kConverterLibraries, last_err_msg_);
}

// Callers hold state_mutex_, since working_ is read without taking it here.
void TCustomMediaConverter::RefuseWhileWorking(const char* operation) const {
  if (working_) throw EngineException(std::string("Cannot ") + operation + " while working.");
}

// Needs state_mutex_ held; an index of -1 or tasks_.size() throws out_of_range.
const TCustomMediaConverter::TaskPtr& TCustomMediaConverter::TaskAt(int task_index) const {
  if (task_index < 0 || static_cast<size_t>(task_index) >= tasks_.size())
    throw std::out_of_range("List index out of bounds (" + std::to_string(task_index) + ")");
  return tasks_[static_cast<size_t>(task_index)];
}

// Returns the new task's index, or -1 with last_err_msg_ set; the input is opened outside the
// lock, which is taken again only to append.
int TCustomMediaConverter::AddTask(const std::string& file_name, const TInputOptions* options) {
  {
    std::lock_guard lock(state_mutex_);
    RefuseWhileWorking("AddTask");
  }
  try {
    TaskOwner& owner = *this;
    // The task gets the converter as its owner and as its sender, with the preview flags current
    // at creation.
    auto task = std::make_shared<ConversionTask>(owner, this, PreviewFlags());
    if (!task->AddInput(file_name, options)) {
      last_err_msg_ = task->LastError();
      return -1;
    }
    std::lock_guard lock(state_mutex_);
    tasks_.push_back(std::move(task));
    return static_cast<int>(tasks_.size()) - 1;
  } catch (const std::exception& error) {
    last_err_msg_ = error.what();
    return -1;
  }
}

bool TCustomMediaConverter::SetOutputFile(int task_index, const std::string& file_name,
                                          const TOutputOptions* options) {
  TaskPtr task;
  {
    std::lock_guard lock(state_mutex_);
    RefuseWhileWorking("SetOutputFile");
    task = TaskAt(task_index);
  }
  try {
    if (task->AddOutput(file_name, options)) return true;
    last_err_msg_ = task->LastError();
  } catch (const std::exception& error) {
    last_err_msg_ = error.what();
  }
  return false;
}

void TCustomMediaConverter::ClearTasks() {
  std::vector<TaskPtr> tasks;
  {
    std::lock_guard lock(state_mutex_);
    // Once the final notice has set all_done_, clearing is allowed while working_ is still true,
    // so a terminate handler can clear the finished run.
    if (working_ && !all_done_) throw EngineException("Cannot ClearTasks while working.");
    tasks.swap(tasks_);
    finished_count_ = 0;
    // next_index_ -1 marks that no run is set up until StartTask sets it to 0.
    next_index_ = -1;
    tasks_to_start_ = 0;
    all_done_ = false;
    threaded_ = false;
    working_ = false;
  }
  last_err_msg_.clear();
  tasks.clear();  // outside the lock: a running task is stopped and waited for
}

void TCustomMediaConverter::RemoveTask(int task_index) {
  TaskPtr task;
  {
    std::lock_guard lock(state_mutex_);
    RefuseWhileWorking("RemoveTask");
    task = TaskAt(task_index);
    // Later tasks move down one index. The local pointer keeps the removed task alive until after
    // the lock is released, so it is destroyed outside the lock.
    tasks_.erase(tasks_.begin() + task_index);
  }
}

int TCustomMediaConverter::TasksCount() const {
  std::lock_guard lock(state_mutex_);
  return static_cast<int>(tasks_.size());
}

TMediaProbe& TCustomMediaConverter::AVProbes(int task_index, int file_index) const {
  TaskPtr task;
  {
    std::lock_guard lock(state_mutex_);
    task = TaskAt(task_index);
  }
  return task->InputProbe(file_index);
}

// Compares addresses one by one; a task no longer in the list gives -1, which the dispatchers then
// report as TaskIndex.
int TCustomMediaConverter::IndexOf(const ConversionTask& task) const {
  std::lock_guard lock(state_mutex_);
  for (size_t i = 0; i < tasks_.size(); ++i)
    if (tasks_[i].get() == &task) return static_cast<int>(i);
  return -1;
}

int TCustomMediaConverter::FinishedCount() const {
  std::lock_guard lock(state_mutex_);
  return finished_count_;
}

int TCustomMediaConverter::TasksToStart() const {
  std::lock_guard lock(state_mutex_);
  return tasks_to_start_;
}

bool TCustomMediaConverter::Working() const {
  std::lock_guard lock(state_mutex_);
  return working_;
}

bool TCustomMediaConverter::AllDone() const {
  std::lock_guard lock(state_mutex_);
  return all_done_;
}

bool TCustomMediaConverter::Threaded() const {
  std::lock_guard lock(state_mutex_);
  return threaded_;
}

}  // namespace korvex::engine
