// What the batch controller shows while a run lasts. The progress window implements it; the
// convert command shows the same on a terminal. Every call comes on the main thread.
#pragma once

#include "engine/converter/converter_events.h"
#include "workflow/progress_labels.h"

namespace korvex::workflow {

class ProgressView {
 public:
  virtual ~ProgressView() = default;
  // A progress report of the running task.
  virtual void ShowProgress(const ProgressLabels& labels) = 0;
  // A task ended: Finished fills the progress bar; otherwise it was stopped or failed, with
  // the error's text when it failed.
  virtual void TaskEnded(const engine::TTerminateInfo& info) = 0;
  // The two choices for the end of the batch.
  virtual bool OpenFolderWhenDone() const = 0;
  virtual bool ShutDownWhenDone() const = 0;
  // The whole run has ended.
  virtual void Close() = 0;
};

}  // namespace korvex::workflow
