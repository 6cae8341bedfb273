/*
 * Runs the main window's preview panel. It turns the player's file-open, position and state
 * reports into the time labels, the seek bar and the button states, and turns the panel's buttons,
 * keys and bars into player calls. paused_ and stopped_ decide whether Play resumes, opens the
 * selected row or whether Space pauses, while opened_ counts opens so that a deferred end-of-file
 * stop can tell that a newer file replaced the one that ended. dragging_ keeps position reports
 * off the seek bar while the pointer or keys set it, and the single-shot seek_settle_ timer clears
 * it after each seek.
 */
#include "ui/main/main_window_preview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "ui/app/korvex_application.h"
#include "ui/app/preview_bars.h"
#include "ui/app/skin_pictures.h"
#include "ui/app/time_texts.h"
#include "ui/media/bitmap_image.h"
#include "ui/views/job_list_view.h"
#include "ui_main_window.h"
#include "workflow/snapshot_pair.h"

namespace korvex::ui {

using engine::TCustomMediaPlayer;

namespace {

constexpr const char* kTimeAtRest = "00:00:00";
// The mute pictures' width; the volume bar's pointer formula keeps half of it free.
constexpr int kMutePictureWidth = 39;

// Round half to even, as the pointer formulas want it (6.5 gives 6, 19.5 gives 20).
int HalfRoundedToEven(int width) { return static_cast<int>(std::nearbyint(width / 2.0)); }

}  // namespace

// seek_settle_ fires once, kSeekSettleMs after the last seek, and only then lets position reports
// move the seek bar again.
MainPreview::MainPreview(MainPreviewContext context)
    : context_(std::move(context)), form_(context_.form), player_(context_.player) {
  seek_settle_.setSingleShot(true);
  seek_settle_.setInterval(kSeekSettleMs);
  connect(&seek_settle_, &QTimer::timeout, this, [this] { dragging_ = false; });

  // The player raises its events on the window thread.
  player_.OnFileOpen = [this](TCustomMediaPlayer*, int64_t duration, int frame_width,
                              int frame_height, int& screen_width, int& screen_height) {
    FileOpened(duration, frame_width, frame_height, screen_width, screen_height);
  };
  player_.OnPosition = [this](TCustomMediaPlayer*, int64_t position) { PositionChanged(position); };
  player_.OnState = [this](TCustomMediaPlayer*, engine::TPlayState state) {
    RunCommand([&] { StateChanged(state); });
  };
  SetUpBars();
  ConnectControls();
}

// The callbacks capture this, so they are cleared here; TfrmMain declares the player before the
// panel, so the player outlives it.
MainPreview::~MainPreview() {
  player_.OnFileOpen = nullptr;
  player_.OnPosition = nullptr;
  player_.OnState = nullptr;
}

// A left press marks a drag, so position reports stop moving the bar. Moves with the left button
// held place the bar under the pointer, and the release seeks once, only if a drag was marked.
void MainPreview::SetUpBars() {
  StylePreviewBar(*form_.trcPreview);
  StylePreviewBar(*form_.trcVolume);
  form_.trcPreview->setToolTip("Position");
  form_.trcPreview->setAccessibleName("Position");
  form_.trcVolume->setToolTip("Volume");
  form_.trcVolume->setAccessibleName("Volume");
  form_.trcPreview->OnMouseDown = [this](QWidget*, Qt::MouseButton button, Qt::KeyboardModifiers,
                                         int, int) {
    if (button == Qt::LeftButton) dragging_ = true;
  };
  form_.trcPreview->OnMouseMove = [this](QWidget*, Qt::MouseButtons buttons, Qt::KeyboardModifiers,
                                         int x, int) {
    if (!(buttons & Qt::LeftButton)) return;
    controls::TTrackBar2& bar = *form_.trcPreview;
    bar.SetPositionL(
        PointerPosition(x, bar.width(), HalfRoundedToEven(kSeekThumbWidth), bar.Max()));
  };
  form_.trcPreview->OnMouseUp = [this](QWidget*, Qt::MouseButton button, Qt::KeyboardModifiers, int,
                                       int) {
    if (button == Qt::LeftButton && dragging_) SeekToBar();
  };
  // A key step stops any pending settle, so dragging_ cannot clear partway through the step.
  form_.trcPreview->OnKeyStepBegin = [this](controls::TTrackBar2*) {
    seek_settle_.stop();
    dragging_ = true;
  };
  form_.trcPreview->OnKeyStepEnd = [this](controls::TTrackBar2*) { SeekToBar(); };
  form_.trcVolume->OnMouseMove = [this](QWidget*, Qt::MouseButtons buttons, Qt::KeyboardModifiers,
                                        int x, int) {
    if (!(buttons & Qt::LeftButton)) return;
    controls::TTrackBar2& bar = *form_.trcVolume;
    // The volume bar keeps half the mute picture's width free: HalfRoundedToEven(39) rounds 19.5
    // to 20.
    bar.SetPositionL(
        PointerPosition(x, bar.width(), HalfRoundedToEven(kMutePictureWidth), engine::kFullVolume));
  };
  // Any change of the volume bar reaches both the player and the stored setting;
  // RestoreVolumeAndMute detaches this handler while it sets the bar.
  form_.trcVolume->OnChange = [this](controls::TTrackBar2* bar) { SetVolume(bar->PositionL()); };
}

void MainPreview::ConnectControls() {
  connect(form_.imgbtnPlay, &QToolButton::clicked, this, Command([this] { Play(); }));
  connect(form_.imgbtnPause, &QToolButton::clicked, this, Command([this] { Pause(); }));
  connect(form_.imgbtnStop, &QToolButton::clicked, this, Command([this] { Stop(); }));
  connect(form_.imgbtnPre, &QToolButton::clicked, this, Command([this] { Previous(); }));
  connect(form_.imgbtnNext, &QToolButton::clicked, this, Command([this] { Next(); }));
  connect(form_.imgbtnSnap, &QToolButton::clicked, this, Command([this] { Snapshot(); }));
  // Any mouse button toggles the sound; the button's own click would need a release.
  form_.imgbtnMute->installEventFilter(this);
  connect(form_.lvFIles, &JobListView::rowDoubleClicked, this, Command([this] { Play(); }));
  connect(form_.lvFIles->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { UpdatePreviousNext(); });

  // The keys of a player while the picture, the seek bar or a preview button has the focus.
  form_.imgPreview->setFocusPolicy(Qt::StrongFocus);
  auto* space =
      new QShortcut(Qt::Key_Space, form_.pan1, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(space, &QShortcut::activated, this, Command([this] { TogglePlay(); }));
  for (QWidget* seekable :
       {static_cast<QWidget*>(form_.imgPreview), static_cast<QWidget*>(form_.trcPreview)}) {
    auto* back = new QShortcut(Qt::Key_Left, seekable, nullptr, nullptr, Qt::WidgetShortcut);
    auto* forward = new QShortcut(Qt::Key_Right, seekable, nullptr, nullptr, Qt::WidgetShortcut);
    connect(back, &QShortcut::activated, this, Command([this] { SeekBy(-kKeySeekStep); }));
    connect(forward, &QShortcut::activated, this, Command([this] { SeekBy(kKeySeekStep); }));
  }
}

// A press toggles the sound at once and is swallowed. Releases and double clicks are swallowed
// too, so the button never emits clicked. Qt reports a quick second press as a double click, so
// two fast presses toggle only once.
bool MainPreview::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_.imgbtnMute && event->type() == QEvent::MouseButtonPress) {
    RunCommand([this] { ToggleMute(); });
    return true;
  }
  if (watched == form_.imgbtnMute &&
      (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick))
    return true;
  return QObject::eventFilter(watched, event);
}

// No selection counts as row 0; callers that read that row's record check for an empty list first.
int MainPreview::SelectedRow() const { return std::max(context_.jobs.Selected(), 0); }

void MainPreview::SelectRow(int row) {
  context_.jobs.Select(row);
  form_.lvFIles->scrollTo(form_.lvFIles->model()->index(row, 0));
}

// With 3 rows, row 0 disables Previous and row 2 disables Next. An empty list compares row 0
// against -1, so both are off.
void MainPreview::UpdatePreviousNext() {
  const int row = SelectedRow();
  form_.imgbtnPre->setEnabled(row > 0);
  form_.imgbtnNext->setEnabled(row < context_.jobs.Count() - 1);
}

void MainPreview::SetButtons(bool play, bool pause, bool stop, bool snap) {
  form_.imgbtnPlay->setEnabled(play);
  form_.imgbtnPause->setEnabled(pause);
  form_.imgbtnStop->setEnabled(stop);
  form_.imgbtnSnap->setEnabled(snap);
}

void MainPreview::ShowTimesAtRest() {
  form_.lblTime->setText(kTimeAtRest);
  form_.lblPTS->setText(kTimeAtRest);
}

void MainPreview::ShowAtRest() {
  SetButtons(true, false, false, false);
  form_.imgbtnPre->setEnabled(false);
  form_.imgbtnNext->setEnabled(false);
  play_after_adding_ = false;
  form_.trcPreview->setEnabled(false);
  ShowTimesAtRest();
}

// Resuming needs the paused flag, a non-empty list and the selected row's source equal to the
// player's open file; Stop keeps its enabled state.
void MainPreview::Play() {
  UpdatePreviousNext();
  // Resuming is for the file that was paused: another row chosen meanwhile (a double click,
  // Previous, Next) is opened instead.
  if (paused_ && !context_.jobs.Empty() &&
      context_.jobs.Record(SelectedRow()).SourceFile == player_.FileName()) {
    paused_ = false;
    stopped_ = false;
    SetButtons(false, true, form_.imgbtnStop->isEnabled(), true);
    if (player_.Paused()) player_.Resume();
    return;
  }
  // The libraries load on the first Play that needs them; a failure is logged and leaves the panel
  // as it was.
  if (!player_.AVLibLoaded() && !player_.LoadAVLib(context_.library_folder)) {
    form_.mmoLog->appendPlainText(QString::fromStdString(player_.LastErrMsg()));
    return;
  }
  if (context_.jobs.Empty()) {
    // Add plays the first added file; a cancelled dialog leaves nothing to play later.
    play_after_adding_ = true;
    context_.add_files();
    play_after_adding_ = false;
    return;
  }
  if (context_.jobs.Selected() < 0) SelectRow(0);
  OpenSelected();
}

// Continues a Play made on an empty list; the flag is cleared before Play runs again.
void MainPreview::FilesAdded() {
  if (!play_after_adding_) return;
  play_after_adding_ = false;
  Play();
}

void MainPreview::OpenSelected() {
  const std::string& source = context_.jobs.Record(SelectedRow()).SourceFile;
  // A deferred end-of-file stop holds the older count, so once this raises it, that stop sees a
  // mismatch and does nothing.
  ++opened_;  // before the open, which lets a pending end's stop run while it waits
  paused_ = false;
  if (!player_.Open(source, form_.imgPreview, false)) {
    // Nothing plays: the panel stays at rest and the reason goes to the log.
    form_.mmoLog->appendPlainText(QString::fromStdString(player_.LastErrMsg()));
    stopped_ = true;
    paused_ = false;
    SetButtons(true, false, false, false);
    form_.trcPreview->setEnabled(false);
    return;
  }
  stopped_ = false;
  paused_ = false;
  form_.trcPreview->setEnabled(duration_ > 0);
  SetButtons(false, true, true, true);
}

void MainPreview::Pause() {
  if (paused_) return;
  if (!player_.Paused()) player_.Pause();
  paused_ = true;
  stopped_ = false;
  SetButtons(true, false, true, true);
}

// Leaves the bar at 0, the times at rest and the picture cleared, the same rest state that
// StateChanged shows at a file's end.
void MainPreview::Stop() {
  if (player_.Paused()) player_.Resume();
  player_.Stop(true);
  seek_settle_.stop();
  dragging_ = false;
  form_.trcPreview->SetPositionL(0);
  form_.trcPreview->setEnabled(false);
  stopped_ = true;
  paused_ = false;
  SetButtons(true, false, false, false);
  ShowTimesAtRest();
  form_.imgPreview->Clear();
}

// Previous and Next change the row and then call Play, which opens the new row even if the old one
// was paused.
void MainPreview::Previous() {
  const int row = SelectedRow();
  if (row <= 0) return;
  SelectRow(row - 1);
  Play();
}

void MainPreview::Next() {
  const int row = SelectedRow();
  if (row + 1 >= context_.jobs.Count()) return;
  SelectRow(row + 1);
  Play();
}

void MainPreview::TogglePlay() {
  if (stopped_ || paused_) {
    Play();
  } else {
    Pause();
  }
}

// Example with a 60 s file and a 5 s step: from 58 s the target of 63 s is clamped to 60 s, and a
// step back from 2 s gives -3 s, which becomes 0. When the duration is not known, only the clamp
// at 0 applies.
void MainPreview::SeekBy(int64_t amount) {
  if (stopped_) return;
  // Keys pressed in a row step on from the last target, which the player may not show yet.
  const int64_t from = seek_settle_.isActive() && key_seek_target_ >= 0 ? key_seek_target_
                                                                        : player_.CurrentPosition();
  int64_t target = std::max<int64_t>(std::max<int64_t>(from, 0) + amount, 0);
  if (duration_ > 0) target = std::min(target, duration_);
  const engine::TSeekFlags flags =
      amount < 0 ? engine::TSeekFlags{engine::sfBackward} : engine::TSeekFlags{};
  player_.Seek(target, flags, false);
  key_seek_target_ = target;
  if (duration_ > 0) {
    dragging_ = true;
    // The product is taken in 64 bits: Max 400 times a 30 s target in microseconds overflows int,
    // while the result, 400 × 30 / 60 = 200, fits.
    form_.trcPreview->SetPositionL(
        static_cast<int>(int64_t{form_.trcPreview->Max()} * target / duration_));
    // dragging_ stays set until the timer fires, so reports of the old position cannot pull the
    // bar back in the meantime.
    seek_settle_.start();
  }
}

// Position 100 of Max 400 on a 60 s file seeks to 15 s. If Max or duration_ is 0, no seek is made,
// but the timer still starts so that dragging_ clears. Dropping key_seek_target_ makes the next
// key step start from the player's position.
void MainPreview::SeekToBar() {
  const controls::TTrackBar2& bar = *form_.trcPreview;
  if (bar.Max() > 0 && duration_ > 0) {
    const auto target = static_cast<int64_t>(std::trunc(
        static_cast<double>(bar.PositionL()) / bar.Max() * static_cast<double>(duration_)));
    player_.Seek(target, {}, false);
  }
  key_seek_target_ = -1;
  seek_settle_.start();  // the dragging flag clears when it fires
}

// Nothing is saved when the player has no frame or the frame has zero width.
void MainPreview::Snapshot() {
  const engine::Bitmap24* current = player_.CurrentFrame();
  if (!current || current->Width() == 0) return;
  const engine::Bitmap24 full = *current;
  // The small picture: the current picture stretched over the whole preview area.
  QImage small(form_.imgPreview->size(), QImage::Format_RGB888);
  small.fill(Qt::black);
  {
    QPainter painter(&small);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(small.rect(), ImageView(full));
  }
  const engine::Bitmap24 small_bitmap = BitmapOf(small);
  workflow::SaveSnapshotPair(&full, &small_bitmap, context_.settings, context_.dialogs);
  context_.open_folder(context_.settings.Folder(workflow::FolderSetting::kSnapshot));
}

void MainPreview::ShowMute(bool mute) {
  form_.imgbtnMute->setIcon(SkinIcon(mute ? "btn_mute1.png" : "btn_mute0.png"));
  const char* const state = mute ? "Sound off" : "Sound on";
  form_.imgbtnMute->setToolTip(state);
  form_.imgbtnMute->setAccessibleName(state);
  form_.imgbtnMute->setCheckable(true);
  form_.imgbtnMute->setChecked(mute);
}

void MainPreview::ToggleMute() {
  const bool mute = !form_.imgbtnMute->isChecked();
  player_.SetMute(mute);
  context_.settings.SetMute(mute);
  ShowMute(mute);
}

void MainPreview::SetVolume(int volume) {
  player_.SetAudioVolume(volume);
  context_.settings.SetPlayerVolume(volume);
}

// The bar's range is set before the stored volume is placed on it, and the player then takes the
// bar's position rather than the stored number.
void MainPreview::RestoreVolumeAndMute() {
  controls::TTrackBar2& bar = *form_.trcVolume;
  // Showing the stored volume is no change of it: the setting keeps what it holds.
  auto keep = std::exchange(bar.OnChange, nullptr);
  bar.SetMin(0);
  bar.SetMax(engine::kFullVolume);
  bar.SetPositionL(context_.settings.PlayerVolume());
  bar.OnChange = keep;
  const bool mute = context_.settings.Mute();
  ShowMute(mute);
  player_.SetMute(mute);
  player_.SetAudioVolume(bar.PositionL());
}

// Logs the probe text and the duration in seconds: 90 500 000 prints as 90.500000, so the player's
// times are in microseconds.
void MainPreview::FileOpened(int64_t duration, int frame_width, int frame_height, int& screen_width,
                             int& screen_height) {
  form_.mmoLog->appendPlainText(QString::fromStdString(player_.AVProbe().InfoText()));
  char line[96];
  std::snprintf(line, sizeof line, "duration: %f, frame size: %dx%d",
                static_cast<double>(duration) / 1e6, frame_width, frame_height);
  form_.mmoLog->appendPlainText(line);
  screen_width = form_.imgPreview->width();
  screen_height = form_.imgPreview->height();

  duration_ = duration;
  form_.lblPTS->setText(TimeText(RoundedSeconds(duration)));
  controls::TTrackBar2& bar = *form_.trcPreview;
  bar.SetTickInterval(1);
  // One bar step per pixel: a 400-pixel bar gets Max 400 and pages by 40, while a bar under 20
  // pixels pages by 1.
  bar.SetMax(bar.width());
  bar.SetLargeChange(std::max(1, bar.Max() / 10));  // Page Up and Down: a tenth of the file
  bar.setEnabled(duration > 0);
  player_.SetAudioVolume(form_.trcVolume->PositionL());
  player_.SetMute(context_.settings.Mute());
  ShowMute(context_.settings.Mute());
  const bool was_dragging = std::exchange(dragging_, true);
  bar.SetPositionL(0);
  dragging_ = was_dragging;
}

void MainPreview::PositionChanged(int64_t position) {
  // Reports still on their way when playback stopped, or from the return to the start at the
  // end, leave the panel at rest.
  if (stopped_) return;
  form_.lblTime->setText(TimeText(RoundedSeconds(position)));
  // The bar follows only while no drag or settle is pending: position 15 s of 60 s on a bar with
  // Max 400 gives 100.
  if (dragging_ || duration_ <= 0) return;
  controls::TTrackBar2& bar = *form_.trcPreview;
  bar.SetPositionL(static_cast<int>(int64_t{bar.Max()} * position / duration_));
}

void MainPreview::StateChanged(engine::TPlayState state) {
  if (state != engine::psEnd) return;
  // The end closes the file as Stop does, so that no playback thread stays behind and no
  // picture stays shown. Not from here: this report comes from the player's event thread,
  // which closing waits for. Until the stop runs the panel is at rest already.
  stopped_ = true;
  paused_ = false;
  SetButtons(true, false, false, false);
  form_.trcPreview->SetPositionL(0);
  form_.trcPreview->setEnabled(false);
  ShowTimesAtRest();
  // The stop runs on a later turn of the event loop, and only if no file was opened since the end
  // and stopped_ is still set. Example: the end arrives with opened_ at 4, a double click opens
  // another row, opened_ becomes 5, and the stop is skipped.
  QTimer::singleShot(0, this, [this, ended = opened_] {
    if (ended == opened_ && stopped_) Stop();
  });
}

}  // namespace korvex::ui
