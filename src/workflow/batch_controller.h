// The batch controller: turns the checked rows of the job list into converter tasks, runs
// them, and carries the converter's events into the list and the progress view: percentages,
// finished files, the actions after the last file, the live picture, and each frame's effects.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "engine/bitmap/bitmap24.h"
#include "engine/converter/media_converter.h"
#include "platform/dialogs.h"
#include "platform/ini_file.h"
#include "platform/shell.h"
#include "workflow/app_settings.h"
#include "workflow/batch_observer.h"
#include "workflow/destination_name.h"
#include "workflow/effects/frame_effects.h"
#include "workflow/job_list.h"
#include "workflow/output_room.h"
#include "workflow/progress_view.h"

namespace korvex::workflow {

struct BatchContext {
  engine::TCustomMediaConverter& converter;
  JobList& list;
  AppSettings& settings;
  const platform::IniFile& format_ini;
  platform::Dialogs& dialogs;
  platform::PowerOff& power_off;
  // Shows a folder in the file manager; the desktop's when empty.
  std::function<bool(const std::string&)> open_folder;
};

// A checked job that could not be made into a task, and why.
struct SkippedJob {
  std::string SourceFile;
  std::string Reason;
};

// The records a task was made with.
struct BuiltTask {
  engine::TInputOptions Input;
  engine::TOutputOptions Output;
  // Microseconds of the source the task converts; -1 when the source's length is not known.
  int64_t MediaLength = -1;
};

// Why a file that filled the disk failed, from the engine's message.
std::string DiskFullReason(const std::string& error);

// True when the job changes its frames: an adjustment away from neutral, or a watermark that
// draws something.
bool NeedsFrameEffects(const TlvFilesRecord& job);

class BatchController {
 public:
  // Takes over the converter's four event handlers; the converter must outlive the controller.
  explicit BatchController(BatchContext context);
  // Stops a run that still lasts and gives the converter's handlers back.
  ~BatchController();
  BatchController(const BatchController&) = delete;
  BatchController& operator=(const BatchController&) = delete;

  void SetProgressView(ProgressView* view) { view_ = view; }
  // Called when a run has ended, before the view closes: the commands come back.
  void SetOnRunEnded(std::function<void()> handler) { on_run_ended_ = std::move(handler); }
  // Called before the tasks are built: the preview player must give up its file.
  void SetOnStopPreview(std::function<void()> handler) { on_stop_preview_ = std::move(handler); }
  // Observers are told of the run's start, progress and end; each must outlive the controller
  // or be removed first.
  void AddObserver(BatchObserver* observer) { observers_.push_back(observer); }
  void RemoveObserver(BatchObserver* observer) { std::erase(observers_, observer); }
  // Where the free space of the output folder is learnt before Start (statvfs unless a test
  // sets it).
  void SetFreeSpaceProbe(FreeSpaceProbe probe) { free_space_ = std::move(probe); }
  // Gives each source's output path instead of the chosen "_(new)" names: the path is taken
  // exactly (ReserveGivenName), and a job whose output name is already taken is left out.
  void SetGivenOutputNames(std::function<std::string(const std::string& source)> name_of) {
    given_output_name_ = std::move(name_of);
  }

  // The start procedure up to the run: sets the converter's priority from the settings and
  // makes one task per checked row. A task whose options do not set "threads" gives its
  // decoders and encoders the processors, shared out among the tasks that run at once. A job whose
  // source cannot be loaded, or whose task cannot be made, is left out and reported once for all
  // such jobs in a warning. Each task's output name is taken at once (an empty file holds it) and
  // given up when the task is cleared without having written its file. Returns the number of tasks;
  // 0 means there is nothing to run. What the parameter builder raises ends the start with no task
  // or name left behind.
  int BuildTasks();
  // Before the built tasks start: when the output folder has less room than their estimated
  // sizes plus a margin, asks whether to start anyway, with both figures. False when the user
  // said no; the caller clears the tasks then.
  bool ConfirmRoom();
  // Starts the built tasks on worker threads, as many at once as the "simultaneous" setting
  // said when they were built. The picture of an earlier run is dropped.
  void StartRun();
  // Stops the run, waiting for the running task to end.
  void StopRun();
  // Stops the run because the program closes: the files it had not finished (the ones it was
  // converting included) stay marked for continuing at the next start.
  void StopRunForExit();
  // True from StartRun until the run's final notice has been handled.
  bool Running() const { return running_; }

  // How many tasks of the built run convert at once.
  int Simultaneous() const { return simultaneous_; }
  // Task index → row of the job list, one entry per task of the run.
  const std::vector<int>& CheckedRows() const { return checked_rows_; }
  const std::vector<SkippedJob>& Skipped() const { return skipped_; }
  // The records of each task, by task index.
  const std::vector<BuiltTask>& Tasks() const { return tasks_; }
  // How each task of the last run ended, in the order they ended.
  const std::vector<engine::TTerminateInfo>& TaskEnds() const { return task_ends_; }
  // The picture last encoded, as the progress window shows it. Main thread.
  const engine::Bitmap24& PreviewPicture() const { return preview_; }
  // The width its pixels show at for each pixel of height: above 1 for a picture coded
  // anamorphic, which shows wider than it is stored.
  double PreviewPixelShape() const { return preview_pixel_shape_; }

  // The converter's event handlers.
  void ConverterProgress(engine::TCustomMediaConverter* Sender,
                         engine::TProgressInfo* AProgressInfo);
  void ConverterTerminate(engine::TCustomMediaConverter* Sender,
                          const engine::TTerminateInfo& ATerminateInfo);
  void ConverterPreviewBitmap(engine::TCustomMediaConverter* Sender,
                              const engine::TPreviewInfo& APreviewInfo);
  void ConverterCustomHook(engine::TCustomMediaConverter* Sender, engine::THookInfo* AHookInfo);
  // What ConverterCustomHook will do to a frame: the adjustment as the hook's row pass, and the
  // rows of the watermarks that show.
  void ConverterCustomHookPlan(engine::TCustomMediaConverter* Sender, engine::THookPlan* APlan);

 private:
  void ApplyPriority();
  // One checked row into one task, or into the jobs left out.
  void BuildTask(int row, int format_code, const std::string& extension, int codec_threads);
  void ReportSkipped();
  // The termination's effects, on the main thread.
  void TaskEnded(const engine::TTerminateInfo& info);
  void RunEnded();
  void LastTaskFinished();
  // The task's row gets its outcome; a full disk may stop the run.
  void RecordTaskEnd(const engine::TTerminateInfo& info);
  void TellProgress();
  int64_t EstimateOf(int task) const;

  BatchContext context_;
  ProgressView* view_ = nullptr;
  std::function<void()> on_run_ended_;
  std::function<void()> on_stop_preview_;
  std::function<std::string(const std::string&)> given_output_name_;

  // Written by BuildTasks before a run, only read while it lasts.
  std::vector<int> checked_rows_;
  int simultaneous_ = 1;
  std::vector<BuiltTask> tasks_;
  // The effects of each task, read by the hook on the task's worker; the watermark pictures
  // are cached in them.
  struct TaskEffects {
    FrameEffects effects;
    // The hook's frame times count from where the conversion starts in the source; the
    // watermarks' seconds count from the source's beginning.
    int64_t trim_start = 0;
  };
  std::vector<TaskEffects> task_effects_;
  std::vector<SkippedJob> skipped_;

  // Main thread.
  std::vector<engine::TTerminateInfo> task_ends_;
  std::vector<BatchObserver*> observers_;
  FreeSpaceProbe free_space_ = FolderFreeBytes;
  // Per task: the share converted (0..1), and whether it has begun or ended.
  std::vector<double> task_shares_;
  std::vector<bool> task_begun_;
  std::vector<bool> task_ended_;
  bool stopping_for_exit_ = false;
  engine::Bitmap24 preview_;
  double preview_pixel_shape_ = 1.0;
  std::atomic<bool> running_{false};
};

}  // namespace korvex::workflow
