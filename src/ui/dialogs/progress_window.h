// The window that accompanies a conversion run: showing it starts the run, closing it stops
// the run. It shows the frames being encoded, the current file's figures (when several files
// convert at once: the whole batch's share on the bar and every file under way), the whole
// batch's run time and the time it still needs, and offers Pause, Resume, Cancel, a snapshot and
// the two choices for the end of the batch. The batch controller writes its figures and closes it
// when the run has ended. Created once and shown modally (exec) for every run.
#pragma once

#include <QDialog>
#include <QImage>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/converter/media_converter.h"
#include "platform/dialogs.h"
#include "workflow/app_settings.h"
#include "workflow/batch_controller.h"
#include "workflow/batch_time_estimate.h"
#include "workflow/files_under_way.h"
#include "workflow/progress_view.h"

class QTimer;

namespace Ui {
class TfrmProgress;
}

namespace korvex::ui {

class TfrmProgress : public QDialog, public workflow::ProgressView {
 public:
  static constexpr QSize kPreviewSize{372, 210};
  static constexpr QRgb kSkyBlue = qRgb(166, 202, 240);
  static constexpr int kTimerInterval = 100;  // milliseconds

  // Becomes the controller's progress view; the four objects must outlive the window.
  TfrmProgress(QWidget* owner, engine::TCustomMediaConverter& converter,
               workflow::BatchController& controller, workflow::AppSettings& settings,
               platform::Dialogs& dialogs);
  ~TfrmProgress() override;

  // Told when Pause (true) or Resume (false) changes the run's state, so that the main window
  // can show the same on its own buttons.
  std::function<void(bool paused)> OnPausedChanged;

  // workflow::ProgressView
  void ShowProgress(const workflow::ProgressLabels& labels) override;
  void TaskEnded(const engine::TTerminateInfo& info) override;
  bool OpenFolderWhenDone() const override;
  bool ShutDownWhenDone() const override;
  void Close() override;

  // Every way of closing ends here (Cancel, Escape, the title bar, the run's end): the run is
  // stopped, waiting for the running task, and the window closes. Never refused.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Timer1Timer();
  void btnPauseClick();
  void btnResumeClick();
  void imgbtnSnapClick();

  void SetPaused(bool paused);
  // 0..100, or -1 when the task's length is not known.
  void ShowPercent(int percent);
  // Several files at once: the bar shows the batch's share, the labels the files under way.
  void ShowBatch();
  void ClearPreview();
  // `pixel_shape`: the width each pixel shows at for its height (the picture's sample aspect).
  void PaintPreview(const engine::Bitmap24& picture, double pixel_shape);
  void ShowRunTimes();
  // Microseconds the run has been going, paused time left out.
  int64_t RunTime() const;

  std::unique_ptr<Ui::TfrmProgress> form_;
  engine::TCustomMediaConverter& converter_;
  workflow::BatchController& controller_;
  workflow::AppSettings& settings_;
  platform::Dialogs& dialogs_;
  QTimer* timer1_;  // child of the window, named "Timer1"

  QImage canvas_;  // imgPreview's picture as drawn
  workflow::BatchTimeEstimate estimate_;
  workflow::FilesUnderWay under_way_;
  using Clock = std::chrono::steady_clock;
  Clock::time_point run_start_;
  Clock::time_point paused_since_;
  Clock::duration paused_for_{};
  bool paused_ = false;
  bool closing_ = false;  // a close request is waiting for the run to stop
};

}  // namespace korvex::ui
