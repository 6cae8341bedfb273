/*
 * Drives one conversion run and shows its progress. The constructor makes the window the
 * controller's progress view, and the destructor takes it back off. Each showing made by the
 * program resets the labels and the pause state, builds the time estimate from the tasks' lengths,
 * starts the 100 ms timer and then starts the run. The controller calls ShowProgress and
 * TaskEnded, which feed the estimate and the files under way. The timer repaints the preview and
 * the times. Every close goes through done, which stops the timer and the run.
 */
#include "ui/dialogs/progress_window.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "ui/app/korvex_application.h"
#include "ui/app/skin_pictures.h"
#include "ui/media/bitmap_image.h"
#include "ui/media/preview_letterbox.h"
#include "ui_progress_window.h"
#include "workflow/snapshot_pair.h"

namespace korvex::ui {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TfrmProgress::TfrmProgress(QWidget* owner, engine::TCustomMediaConverter& converter,
                           workflow::BatchController& controller, workflow::AppSettings& settings,
                           platform::Dialogs& dialogs)
    : QDialog(owner),
      form_(std::make_unique<Ui::TfrmProgress>()),
      converter_(converter),
      controller_(controller),
      settings_(settings),
      dialogs_(dialogs),
      timer1_(new QTimer(this)),
      canvas_(kPreviewSize, QImage::Format_RGB32) {
  form_->setupUi(this);
  timer1_->setObjectName("Timer1");
  timer1_->setInterval(kTimerInterval);
  connect(timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(form_->btnPause, &QPushButton::clicked, this, [this] { btnPauseClick(); });
  connect(form_->btnResume, &QPushButton::clicked, this, [this] { btnResumeClick(); });
  connect(form_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(form_->imgbtnSnap, &QToolButton::clicked, this, Command([this] { imgbtnSnapClick(); }));

  // Without its picture the button shows its caption.
  form_->imgbtnSnap->setIcon(SkinIcon("btn_snap.png"));
  ClearPreview();
  // From here on the controller writes its figures to this window; the destructor undoes it so no
  // call reaches a destroyed window.
  controller_.SetProgressView(this);
}

TfrmProgress::~TfrmProgress() { controller_.SetProgressView(nullptr); }

void TfrmProgress::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The window system shows the window again after it was minimised: the run goes on.
  if (event->spontaneous()) return;
  // Clears the last run's figures, so a new run starts blank.
  for (QLabel* value :
       {form_->lblTime, form_->lblSize, form_->lblLength, form_->lblProgress, form_->lblOutput})
    value->clear();
  form_->lblOutput->setToolTip({});
  form_->ckOpen->setChecked(true);
  SetPaused(false);
  form_->btnPause->setFocus();
  ClearPreview();
  ShowPercent(0);

  std::vector<int64_t> lengths;
  // The lengths are in the controller's task order, which is the order the TaskIndex values in the
  // reports refer to.
  for (const workflow::BuiltTask& task : controller_.Tasks()) lengths.push_back(task.MediaLength);
  estimate_ = workflow::BatchTimeEstimate(std::move(lengths));
  under_way_ = workflow::FilesUnderWay();
  // The run's clock starts here, and the time paused in an earlier run is dropped.
  run_start_ = Clock::now();
  paused_for_ = {};
  ShowRunTimes();
  timer1_->start();
  controller_.StartRun();
}

void TfrmProgress::done(int result) {
  // Stopping waits while the window's events go on; a close asked for meanwhile (the run's
  // end) is this one.
  if (closing_) return;
  // StopRun lets events go on, so a Close from the run's end can re-enter done; the flag makes
  // that call return at once.
  closing_ = true;
  timer1_->stop();
  controller_.StopRun();
  // Reset so the next run's window can close again.
  closing_ = false;
  QDialog::done(result);
}

void TfrmProgress::Close() {
  if (isVisible()) accept();
}

void TfrmProgress::ShowProgress(const workflow::ProgressLabels& labels) {
  estimate_.Progress(labels.TaskIndex, labels.CurrentDuration, labels.TotalDuration);
  under_way_.Report(labels);
  form_->lblTime->setText(Text(labels.Time));
  form_->lblLength->setText(Text(labels.Length));
  form_->lblSize->setText(Text(labels.Size));
  // With several files at once, the per-file figures give way to the batch view.
  if (controller_.Simultaneous() > 1) {
    ShowBatch();
    return;
  }
  ShowPercent(labels.Percent);
  form_->lblProgress->setText(Text(labels.Progress));
  QLabel& output = *form_->lblOutput;
  const QString path = Text(labels.Output);
  // Eliding in the middle keeps both the start of the path and the file name; the tooltip holds
  // the whole path.
  output.setText(output.fontMetrics().elidedText(path, Qt::ElideMiddle, output.width()));
  output.setToolTip(path);
}

void TfrmProgress::TaskEnded(const engine::TTerminateInfo& info) {
  estimate_.TaskEnded(info.TaskIndex, info.Finished);
  under_way_.Ended(info.TaskIndex);
  if (controller_.Simultaneous() > 1) {
    ShowBatch();
  } else if (info.Finished) {
    // A finished single task ends at a full bar even if its last report was lower.
    ShowPercent(100);
  }
}

void TfrmProgress::ShowBatch() {
  // Without a batch share, -1 turns the bar into a busy bar.
  ShowPercent(estimate_.Percent().value_or(-1));
  form_->lblProgress->setText(Text(under_way_.Summary()));
  // Each name is cut on its own, so that every file under way keeps its own beginning and end.
  QLabel& output = *form_->lblOutput;
  const QString separator = ", ";
  const auto& files = under_way_.Files();
  // At least 1, so an empty list cannot divide by zero.
  const int count = std::max(1, static_cast<int>(files.size()));
  const int gaps = output.fontMetrics().horizontalAdvance(separator) * (count - 1);
  // For example, a 400-pixel label with 3 files and a 10-pixel separator has 20 pixels of gaps,
  // which leaves 126 pixels for each name.
  const int each = (output.width() - gaps) / count;
  QStringList names;
  QStringList paths;
  for (const workflow::ProgressLabels& file : files) {
    const QString path = Text(file.Output);
    names << output.fontMetrics().elidedText(QFileInfo(path).fileName(), Qt::ElideMiddle, each);
    paths << path;
  }
  output.setText(names.join(separator));
  output.setToolTip(paths.join("\n"));
}

bool TfrmProgress::OpenFolderWhenDone() const { return form_->ckOpen->isChecked(); }

bool TfrmProgress::ShutDownWhenDone() const { return form_->ckShutDown->isChecked(); }

void TfrmProgress::Timer1Timer() {
  const engine::Bitmap24& picture = controller_.PreviewPicture();
  // An empty preview leaves the last picture drawn.
  if (picture.Width() > 0 && picture.Height() > 0)
    PaintPreview(picture, controller_.PreviewPixelShape());
  ShowRunTimes();
}

void TfrmProgress::btnPauseClick() {
  converter_.Pause();
  SetPaused(true);
}

void TfrmProgress::btnResumeClick() {
  converter_.Resume();
  SetPaused(false);
}

void TfrmProgress::imgbtnSnapClick() {
  const engine::Bitmap24& picture = controller_.PreviewPicture();
  if (picture.Empty()) return;
  // full holds its own copy of the preview as it was at the click; small is the canvas as last
  // drawn, letterbox included.
  const engine::Bitmap24 full = picture;
  const engine::Bitmap24 small = BitmapOf(canvas_);
  workflow::SaveSnapshotPair(&full, &small, settings_, dialogs_);
}

void TfrmProgress::SetPaused(bool paused) {
  QPushButton* now = paused ? form_->btnResume : form_->btnPause;
  QPushButton* before = paused ? form_->btnPause : form_->btnResume;
  // The new button is enabled and given the focus before the old one is disabled, so the focus
  // moves to it and not elsewhere.
  now->setEnabled(true);
  // The key that pressed one button finds the other under it.
  if (before->hasFocus()) now->setFocus();
  before->setEnabled(false);
  // Setting the same state again neither restarts the pause clock nor tells the main window; each
  // showing calls this with false.
  if (paused == paused_) return;
  paused_ = paused;
  if (paused) {
    paused_since_ = Clock::now();
  } else {
    paused_for_ += Clock::now() - paused_since_;
  }
  if (OnPausedChanged) OnPausedChanged(paused);
}

void TfrmProgress::ShowPercent(int percent) {
  // A task of unknown length has no share done: the bar only shows that it is busy.
  form_->progbarFile->setRange(0, percent < 0 ? 0 : 100);
  form_->progbarFile->setValue(std::max(percent, 0));
}

void TfrmProgress::ClearPreview() {
  canvas_.fill(kSkyBlue);
  form_->imgPreview->setPixmap(QPixmap::fromImage(canvas_));
}

void TfrmProgress::PaintPreview(const engine::Bitmap24& picture, double pixel_shape) {
  canvas_.fill(kSkyBlue);
  const QImage image = ImageView(picture);
  QPainter painter(&canvas_);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // ShownSize stretches the picture by its pixel shape, and LetterboxRect fits that shape into the
  // canvas and centres it.
  painter.drawImage(LetterboxRect(ShownSize(image.size(), pixel_shape), canvas_.size()), image);
  painter.end();
  form_->imgPreview->setPixmap(QPixmap::fromImage(canvas_));
}

void TfrmProgress::ShowRunTimes() {
  const int64_t run_time = RunTime();
  form_->lblElapsed->setText(Text(workflow::ClockText(run_time)));
  // While the estimate has no figure, the remaining time is left blank.
  const std::optional<int64_t> remaining = estimate_.Remaining(run_time);
  form_->lblRemaining->setText(remaining ? Text(workflow::ClockText(*remaining)) : QString());
}

int64_t TfrmProgress::RunTime() const {
  // For example, 60 s since the start, 10 s of ended pauses and a pause now 5 s long give 45 s,
  // which is 45000000 microseconds.
  Clock::duration run = Clock::now() - run_start_ - paused_for_;
  // The pause now running is not yet in paused_for_; it is added there only on Resume.
  if (paused_) run -= Clock::now() - paused_since_;
  return std::chrono::duration_cast<std::chrono::microseconds>(run).count();
}

}  // namespace korvex::ui
