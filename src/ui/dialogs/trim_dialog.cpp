/*
 * Trims one job of the job list: the selected job's source plays in a preview, a seek bar follows
 * and sets the playback position, and a two-mark range bar sets the part to keep, in whole
 * seconds. A showing queues the opening of the source; the player's file-open event gives the
 * duration, and the job's stored trim is then shown as the marks. While the dialog is shown, an
 * application-wide event filter turns Space, Left and Right into play and seek keys, and marks
 * presses on the bars with drag flags. The flags keep position reports from moving the seek bar
 * until a single-shot hold after each seek runs out. Ok copies the marks into the job's record.
 */
#include "ui/dialogs/trim_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string>

#include "controls/track_bar2.h"
#include "platform/dialogs.h"
#include "ui/app/preview_bars.h"
#include "ui/app/skin_pictures.h"
#include "ui/app/time_texts.h"
#include "ui/media/dialog_player.h"
#include "ui/media/video_widget.h"
#include "ui_trim_dialog.h"
#include "workflow/app_settings.h"
#include "workflow/job_list.h"

namespace korvex::ui {
namespace {

using controls::TTrackBar2;
using engine::TCustomMediaPlayer;

// Durations, positions and the record's trim fields are all in microseconds.
constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr const char* kCaption = "Trim";
constexpr const char* kTooShortText =
    "This file is too short to trim: it lasts less than one second.";
constexpr const char* kStoppedTime = "00:00:00";

const QColor kBarBlue(32, 75, 139);
const QColor kKeptOrange(255, 153, 0);

// The seek thumb is drawn from (x + 2, y - 4); user-drawn thumbs of this size put y at 4 on
// the 23 pixels high bar, so that the 23 pixels high thumb picture fills it.
constexpr int kSeekThumbSize = 15;
// Puts the range bar's y at 6: the bar's strip fills 0..15, the marks 2..18.
constexpr int kRangeThumbSize = 8;
// Both ends of the track picture keep their shape; the middle stretches with the bar.
constexpr int kTrackCap = 8;

// Fills from (left, top) up to, not including, (right, bottom); nothing when that is empty.
void FillSpan(QPainter& canvas, int left, int top, int right, int bottom, const QColor& colour) {
  if (right > left && bottom > top) canvas.fillRect(left, top, right - left, bottom - top, colour);
}

int64_t RoundHalfEven(double value) { return static_cast<int64_t>(std::nearbyint(value)); }

// Width in layout units; a track drawn at twice the scale stays that sharp when stretched.
QImage StretchedTrack(const QImage& track, int width) {
  // A missing picture, or a width too narrow for both caps, is returned unstretched.
  if (track.isNull() || width <= 2 * kTrackCap) return track;
  // For a twice-scaled track and a width of 300, the image is 600 pixels wide; each 16-pixel cap
  // fills 8 layout units and the middle of the track is stretched over the remaining 284.
  const int scale = qRound(track.devicePixelRatio());
  QImage fitted(width * scale, track.height(), QImage::Format_ARGB32_Premultiplied);
  fitted.setDevicePixelRatio(scale);
  fitted.fill(Qt::transparent);
  QPainter p(&fitted);
  const int h = track.height() / scale;
  const int cap = kTrackCap * scale;  // in the track's pixels
  p.drawImage(QRect(0, 0, kTrackCap, h), track, QRect(0, 0, cap, track.height()));
  p.drawImage(QRect(kTrackCap, 0, width - 2 * kTrackCap, h), track,
              QRect(cap, 0, track.width() - 2 * cap, track.height()));
  p.drawImage(QRect(width - kTrackCap, 0, kTrackCap, h), track,
              QRect(track.width() - cap, 0, cap, track.height()));
  return fitted;
}

// A picture's width in layout units.
int LayoutWidth(const QPixmap& picture) {
  // deviceIndependentSize divides the pixel width by the picture's device pixel ratio.
  return static_cast<int>(picture.deviceIndependentSize().width());
}

}  // namespace

TfrmTrim::TfrmTrim(QWidget* parent, workflow::JobList& jobs, platform::Dialogs& dialogs,
                   workflow::AppSettings& settings)
    : QDialog(parent),
      form_(std::make_unique<Ui::TfrmTrim>()),
      jobs_(jobs),
      dialogs_(dialogs),
      settings_(settings),
      seek_track_(SkinPicture("seek_track.png").toImage()),
      seek_thumb_(SkinPicture("seek_thumb.png")),
      mark_in_(SkinPicture("mark_in.png")),
      mark_out_(SkinPicture("mark_out.png")) {
  form_->setupUi(this);
  // After each seek the drag flags stay set for kSeekHoldMs, then ClearFlags lets position reports
  // move the seek bar again.
  seek_hold_.setSingleShot(true);
  seek_hold_.setInterval(kSeekHoldMs);
  connect(&seek_hold_, &QTimer::timeout, this, [this] { ClearFlags(); });
  mark_key_rest_.setSingleShot(true);
  mark_key_rest_.setInterval(TTrackBar2::kKeyStepRestMs);
  // Each key step on a mark restarts this single-shot timer, so the seek is made once, when the
  // keys rest.
  connect(&mark_key_rest_, &QTimer::timeout, this, [this] { SeekToBar(); });
  SetUpBars();
  ConnectButtons();
  ConnectPlayer();
  player_.SetHook(true);
  PreloadDialogPlayer(player_);
}

TfrmTrim::~TfrmTrim() {
  // The filter is application-wide, so it must go with the dialog.
  if (filter_installed_) qApp->removeEventFilter(this);
  // While the dialog is whole: the player's threads may still be delivering an event to it.
  player_.Stop(true);
}

TTrackBar2& TfrmTrim::SeekBar() { return *form_->trcPreview; }
TTrackBar2& TfrmTrim::RangeBar() { return *form_->trcPosition; }

void TfrmTrim::SetUpBars() {
  // Both bars are painted by this dialog on a blue background, with no ticks.
  for (TTrackBar2* bar : {&SeekBar(), &RangeBar()}) {
    bar->SetTrackStyle(controls::TTrackStyle::trUserDrawn);
    bar->SetThumbStyle(controls::TThumbStyle::tsUserDrawn);
    bar->SetTickInterval(0);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, kBarBlue);
    bar->setPalette(palette);
    bar->setAutoFillBackground(true);
  }
  SeekBar().SetThumbSize(kSeekThumbSize);
  SeekBar().OnDrawTrack = [this](TTrackBar2*, QPainter& canvas) { DrawSeekTrack(canvas); };
  SeekBar().OnDrawThumb = [this](TTrackBar2*, QPainter& canvas, int x, int y) {
    DrawSeekThumb(canvas, x, y);
  };
  // A drag on the seek bar maps the pointer's x straight to a position; the seek is made on
  // release.
  SeekBar().OnMouseMove = [this](QWidget*, Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x,
                                 int) { SeekBarMove(buttons, x); };
  SeekBar().SetLargeChange(static_cast<int>(kMarkPageStep));  // whole seconds, as the marks'
  // Key steps hold the seek bar as a drag does; OnKeyStepEnd then seeks to where the steps ended.
  SeekBar().OnKeyStepBegin = [this](TTrackBar2*) {
    seek_hold_.stop();
    seek_drag_ = true;
  };
  SeekBar().OnKeyStepEnd = [this](TTrackBar2*) { SeekToBar(); };

  // Both marks are painted by DrawRange from marks_, so the x it is given is ignored.
  RangeBar().SetSecondThumb(true);
  RangeBar().SetThumbSize(kRangeThumbSize);
  RangeBar().OnDrawThumb = [this](TTrackBar2*, QPainter& canvas, int, int y) {
    DrawRange(canvas, y);
  };
  RangeBar().OnMouseDown = [this](QWidget*, Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                                  int) { RangeBarDown(button, x); };
  RangeBar().OnMouseMove = [this](QWidget*, Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x,
                                  int) { RangeBarMove(buttons, x); };
  RangeBar().OnMouseUp = [this](QWidget*, Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                                int) { RangeBarUp(button, x); };
  // The bar's resizes refit the marks' pixel geometry; see eventFilter.
  RangeBar().installEventFilter(this);
}

void TfrmTrim::ConnectButtons() {
  form_->imgbtnPlay->setIcon(SkinIcon("btn_play.png"));
  form_->imgbtnpause->setIcon(SkinIcon("btn_pause.png"));
  form_->imgbtnStop->setIcon(SkinIcon("btn_stop.png"));
  connect(form_->imgbtnPlay, &QAbstractButton::clicked, this, [this] { PlayClick(); });
  connect(form_->imgbtnpause, &QAbstractButton::clicked, this, [this] { PauseClick(); });
  connect(form_->imgbtnStop, &QAbstractButton::clicked, this, [this] { StopClick(); });
  connect(form_->btnDefault, &QAbstractButton::clicked, this, [this] { DefaultClick(); });
  connect(form_->btnOk, &QAbstractButton::clicked, this, [this] { OkClick(); });
  connect(form_->btnCancel, &QAbstractButton::clicked, this, [this] { reject(); });
  connect(form_->btnClose, &QAbstractButton::clicked, this, [this] { close(); });
}

void TfrmTrim::ConnectPlayer() {
  // The player raises its events on the main thread, so the handlers may touch the dialog.
  player_.OnFileOpen = [this](TCustomMediaPlayer*, int64_t duration, int, int, int&, int&) {
    // Only the duration, in microseconds, is used of what the open event passes.
    PlayerFileOpen(duration);
  };
  player_.OnPosition = [this](TCustomMediaPlayer*, int64_t position) { PlayerPosition(position); };
  player_.OnState = [this](TCustomMediaPlayer*, engine::TPlayState state) { PlayerState(state); };
}

void TfrmTrim::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;  // the window system showing it again, not a new showing
  form_->lblPTS->clear();
  form_->lblTime->clear();
  // Nothing of an earlier showing's source carries over: Ok writes only after this showing opens
  // its own file.
  opened_ = refused_ = false;
  position_ = 0;
  ClearFlags();
  // Installed on the application, so the play and seek keys work whichever control has the focus.
  if (!filter_installed_) {
    qApp->installEventFilter(this);
    filter_installed_ = true;
  }
  // With no selection the first job is taken; with an empty list row_ stays negative and nothing
  // opens.
  if (jobs_.Selected() < 0 && !jobs_.Empty()) jobs_.Select(0);
  row_ = jobs_.Selected();
  if (row_ < 0) return;
  // Opening lets events through while the player starts: done from inside the showing, a close
  // in that time would leave a modal loop running for a hidden dialog. Once the dialog's own
  // loop runs, a close simply ends it.
  if (open_pending_) return;  // one opening per showing, however often it is shown
  open_pending_ = true;
  // Queued, the opening runs from the event loop once the showing has finished.
  QMetaObject::invokeMethod(
      this, [this] { OpenShownSource(); }, Qt::QueuedConnection);
}

void TfrmTrim::OpenShownSource() {
  open_pending_ = false;
  // The dialog may have been closed, or the list shortened, before the queued call runs.
  if (!isVisible() || row_ < 0 || row_ >= jobs_.Count()) return;
  // A player that cannot be loaded or a source that cannot be opened leaves opened_ false, and Ok
  // then writes nothing.
  if (!LoadDialogPlayer(player_, dialogs_, kCaption)) return;
  if (!OpenSource()) return;
  if (!isVisible()) {  // closed while the file opened
    player_.Stop(false);
    return;
  }
  // refused_ was set by PlayerFileOpen while the file opened.
  if (refused_) {
    player_.Stop(false);
    RefuseShortSource();
    return;
  }
  const workflow::TlvFilesRecord& record = jobs_.Record(row_);
  // Integer division drops fractions: a start of 2,500,000 and a length of 10,000,000 give marks
  // at 2 and 12 seconds. A length of zero or less means untrimmed, and the out mark goes to the
  // end.
  const int64_t in_sec = record.TrimStart / kMicrosPerSecond;
  const int64_t out_sec = record.TrimDuration > 0
                              ? (record.TrimStart + record.TrimDuration) / kMicrosPerSecond
                              : marks_.DurationSec();
  marks_.SetSeconds(in_sec, out_sec);
  ShowMarks();
  is_paused_ = is_stopped_ = false;
  EnablePlayback(true);
}

void TfrmTrim::hideEvent(QHideEvent* event) {
  // A spontaneous hide, such as a minimised window, keeps the filter for the showing still going
  // on.
  if (!event->spontaneous() && filter_installed_) {
    qApp->removeEventFilter(this);
    filter_installed_ = false;
  }
  seek_hold_.stop();
  mark_key_rest_.stop();
  // A drag cut short by the hiding does not carry its flags into the next showing.
  ClearFlags();
  QDialog::hideEvent(event);
}

void TfrmTrim::done(int result) {
  // Ok, Cancel and the close button all stop the preview here.
  player_.Stop(false);
  QDialog::done(result);
}

bool TfrmTrim::OpenSource() {
  const std::string& source = jobs_.Record(row_).SourceFile;
  opened_ = OpenDialogSource(player_, source, form_->imgPreview, dialogs_, kCaption);
  return opened_;
}

void TfrmTrim::RefuseShortSource() {
  dialogs_.MessageBox(kCaption, kTooShortText, platform::DialogIcon::Warning,
                      platform::DialogButtons::Ok);
  reject();
}

void TfrmTrim::PlayerFileOpen(int64_t duration) {
  // The duration is kept even for a refused source; every use after this checks refused_.
  marks_.SetDuration(duration);
  // Every conversion between pixels and seconds divides by the duration: a source under one
  // second leaves the bars as they are and is refused.
  refused_ = duration < kMicrosPerSecond;
  if (refused_) return;
  form_->lblPTS->setText(TimeText(marks_.DurationSec()));
  // The bars count whole seconds: a 95.4-second source gives a maximum of 95, with the range's
  // ends at 0 and 95.
  const int max = static_cast<int>(marks_.DurationSec());
  SeekBar().SetMax(max);
  RangeBar().SetMax(max);
  RangeBar().SetPositionU(max);
  RangeBar().SetPositionL(0);
  FitMarksToBar();
  const int mute = settings_.Ini().ReadInteger(workflow::kSettingsSection, "mute", 0);
  // Only a stored 0 or 1 sets the mute; any other value leaves the player as it is.
  if (mute == 0 || mute == 1) player_.SetMute(mute == 1);
  ClearFlags();
  SeekBar().setEnabled(true);
  SeekBar().SetPositionL(0);
}

void TfrmTrim::PlayerPosition(int64_t position) {
  position_ = position;
  // The time label always follows; the seek bar does not while a drag or a seek hold is on.
  form_->lblTime->setText(TimeText(RoundedSeconds(position)));
  if (seek_drag_ || refused_ || marks_.DurationUs() <= 0) return;
  // With a maximum of 95 over 95,000,000 microseconds, a position of 47,500,000 maps to 47.5,
  // which rounds to 48.
  SeekBar().SetPositionL(static_cast<int>(
      RoundHalfEven(static_cast<double>(SeekBar().Max()) * position / marks_.DurationUs())));
}

void TfrmTrim::PlayerState(engine::TPlayState state) {
  switch (state) {
    case engine::psPause:
      is_paused_ = true;
      is_stopped_ = false;
      form_->imgbtnPlay->setEnabled(true);
      form_->imgbtnpause->setEnabled(false);
      break;
    case engine::psStop:
      is_paused_ = false;
      is_stopped_ = true;
      form_->imgbtnPlay->setEnabled(true);
      form_->imgbtnpause->setEnabled(false);
      form_->imgbtnStop->setEnabled(false);
      SeekBar().setEnabled(false);
      break;
    case engine::psEnd:
      form_->imgbtnPlay->setEnabled(true);
      form_->imgbtnpause->setEnabled(false);
      is_stopped_ = true;
      // At the end of the file the preview goes back to the start and pauses, and Play is offered
      // again.
      player_.Seek(0, {}, false);
      player_.Pause();
      break;
    default:
      break;
  }
}

// True offers Pause, Stop and the seek bar; false offers only Play.
void TfrmTrim::EnablePlayback(bool playing) {
  form_->imgbtnPlay->setEnabled(!playing);
  form_->imgbtnpause->setEnabled(playing);
  form_->imgbtnStop->setEnabled(playing);
  SeekBar().setEnabled(playing);
}

void TfrmTrim::PlayClick() {
  // No job, or a source too short: there is nothing to play.
  if (row_ < 0 || refused_) return;
  if (is_paused_) {
    player_.Resume();
  } else if (is_stopped_) {
    // After Stop, playing again opens the source anew; a failure leaves only Play offered.
    if (!OpenSource()) {
      EnablePlayback(false);
      return;
    }
  } else {
    return;  // playing already
  }
  is_paused_ = is_stopped_ = false;
  EnablePlayback(true);
}

void TfrmTrim::PauseClick() {
  is_paused_ = true;
  is_stopped_ = false;
  player_.Pause();
  form_->imgbtnPlay->setEnabled(true);
  form_->imgbtnpause->setEnabled(false);
}

void TfrmTrim::StopClick() {
  if (player_.Paused()) player_.Resume();
  player_.Stop(true);
  // The seek bar returns to the start and both time labels show zero.
  SeekBar().SetPositionL(0);
  SeekBar().setEnabled(false);
  is_stopped_ = true;
  is_paused_ = false;
  form_->imgbtnPlay->setEnabled(true);
  form_->imgbtnStop->setEnabled(false);
  form_->imgbtnpause->setEnabled(false);
  form_->lblTime->setText(kStoppedTime);
  form_->lblPTS->setText(kStoppedTime);
  form_->imgPreview->update();
}

// Space plays a paused or stopped preview and pauses one that is playing.
void TfrmTrim::TogglePlay() {
  if (is_paused_ || is_stopped_) {
    PlayClick();
  } else {
    PauseClick();
  }
}

void TfrmTrim::DefaultClick() {
  // The glyphs go to the ends too, so that the bar shows what Ok will write.
  marks_.SetSeconds(0, marks_.DurationSec());
  form_->edtStart->setText(kStoppedTime);
  form_->edtTrimLength->setText(MicrosText(marks_.DurationUs()));
  RangeBar().update();
}

void TfrmTrim::OkClick() {
  // Without a source opened in this showing there are no marks of this job to write.
  if (row_ >= 0 && opened_ && !refused_) {
    // Result's start and length are copied into the job's record; the job's trimmed length is set
    // only when KeptSeconds holds a value.
    const TrimResult result = marks_.Result();
    workflow::TlvFilesRecord& record = jobs_.Record(row_);
    record.TrimStart = result.TrimStart;
    record.TrimDuration = result.TrimDuration;
    if (result.KeptSeconds) jobs_.SetTrimmedLength(row_, std::to_string(*result.KeptSeconds));
  }
  // Ok closes the dialog even when nothing was written.
  accept();
}

void TfrmTrim::ShowMarks() {
  form_->edtStart->setText(TimeText(marks_.InSec()));
  // The length field shows the out mark's second.
  form_->edtTrimLength->setText(TimeText(marks_.OutSec()));
  RangeBar().update();
}

void TfrmTrim::FitMarksToBar() {
  // The marks' pixel positions depend on the bar's width and the mark pictures' widths, so this
  // runs at file open and on each resize.
  marks_.SetGeometry(RangeBar().width(), LayoutWidth(mark_in_), LayoutWidth(mark_out_));
  RangeBar().update();
}

const QImage& TfrmTrim::FittedSeekTrack() {
  // The stretched track is rebuilt only when the bar's width has changed, not for every paint.
  if (seek_track_fitted_.deviceIndependentSize().width() != SeekBar().width()) {
    seek_track_fitted_ = StretchedTrack(seek_track_, SeekBar().width());
  }
  return seek_track_fitted_;
}

void TfrmTrim::DrawSeekTrack(QPainter& canvas) { canvas.drawImage(0, 2, FittedSeekTrack()); }

// The thumb's paint redraws the whole track, then the played and remaining parts around the thumb:
// for x 100 and y 4, the played colour fills 5 to 110 across rows 6 to 11, and the rest fills from
// 113 to six pixels short of the bar's width.
void TfrmTrim::DrawSeekThumb(QPainter& canvas, int x, int y) {
  const QImage& track = FittedSeekTrack();
  FillSpan(canvas, 0, 0, static_cast<int>(track.deviceIndependentSize().width()), 20, kBarBlue);
  canvas.drawImage(1, 2, track);
  FillSpan(canvas, 5, 6, x + 10, y + 7, kSeekPlayedColour);
  FillSpan(canvas, x + 13, 5, SeekBar().width() - 6, y + 8, kSeekRestColour);
  canvas.drawPixmap(x + 2, y - 4, seek_thumb_);
}

void TfrmTrim::DrawRange(QPainter& canvas, int y) {
  const int left = marks_.InX(), right = marks_.OutX();
  FillSpan(canvas, 0, y - 6, RangeBar().width(), y + 10, kBarBlue);
  // The orange strip spans the kept part between the marks; a mark past either end of the bar is
  // not drawn.
  FillSpan(canvas, left + 10, y + 2, right + 2, y + 6, kKeptOrange);
  if (right <= marks_.RangeWidth()) canvas.drawPixmap(right, y - 4, mark_out_);
  if (left >= 0) canvas.drawPixmap(left, y - 4, mark_in_);
}

void TfrmTrim::SeekBarMove(Qt::MouseButtons buttons, int x) {
  if (!(buttons & Qt::LeftButton)) return;
  // The span leaves out half the thumb: a 300-wide bar with a 15-wide thumb gives 300 - 8 = 292,
  // as 7.5 rounds to 8, and x 146 then lands at half the maximum, cut down to a whole second.
  const double span =
      SeekBar().width() - static_cast<double>(RoundHalfEven(LayoutWidth(seek_thumb_) / 2.0));
  if (span <= 0) return;
  SeekBar().SetPositionL(static_cast<int>(x / span * SeekBar().Max()));
}

void TfrmTrim::MarkMoved(int64_t second) {
  // The seek bar follows the moved mark; the seek itself waits for the release or for the keys to
  // rest.
  SeekBar().SetPositionL(static_cast<int>(second));
  ShowMarks();
}

void TfrmTrim::RangeBarDown(Qt::MouseButton button, int x) {
  if (button != Qt::LeftButton || marks_.DurationSec() <= 0) return;
  // Press gives a second only when it moved a mark; the flag then keeps position reports off the
  // seek bar until the release seeks.
  if (const auto second = marks_.Press(x)) {
    MarkMoved(*second);
    seek_drag_ = true;
  }
}

void TfrmTrim::RangeBarMove(Qt::MouseButtons buttons, int x) {
  if (!(buttons & Qt::LeftButton) || marks_.DurationSec() <= 0 || !marks_.CanDrag()) return;
  // The bar's own lower position follows the pointer in proportion to its width; a zero width
  // leaves it.
  if (RangeBar().width() > 0) {
    RangeBar().SetPositionL(
        static_cast<int>(static_cast<double>(x) / RangeBar().width() * RangeBar().Max()));
  }
  if (const auto second = marks_.Drag(x)) MarkMoved(*second);
}

void TfrmTrim::RangeBarUp(Qt::MouseButton button, int x) {
  if (button != Qt::LeftButton || marks_.DurationSec() <= 0) return;
  if (const auto second = marks_.Release(x)) {
    MarkMoved(*second);
    seek_drag_ = true;
  }
  // The release seeks here, after the marks have moved the seek bar.
  if (seek_drag_ || range_drag_) SeekToBar();
}

void TfrmTrim::SeekToBar() {
  // A position of 30 on a maximum of 120, over 120,000,000 microseconds, seeks to 30,000,000.
  if (marks_.DurationUs() <= 0 || SeekBar().Max() <= 0) return;
  const double fraction = static_cast<double>(SeekBar().PositionL()) / SeekBar().Max();
  player_.Seek(static_cast<int64_t>(fraction * marks_.DurationUs()), {}, false);
  // Reports from before the seek has landed would pull the thumb back; the hold keeps the flags
  // set until kSeekHoldMs has passed.
  HoldFlags();
}

void TfrmTrim::SeekTo(int64_t target) {
  if (marks_.DurationUs() <= 0 || refused_) return;
  // The target is kept within 0 and the duration.
  target = std::clamp<int64_t>(target, 0, marks_.DurationUs());
  seek_drag_ = true;
  SeekBar().SetPositionL(static_cast<int>(
      RoundHalfEven(static_cast<double>(SeekBar().Max()) * target / marks_.DurationUs())));
  const engine::TSeekFlags flags =
      target < position_ ? engine::TSeekFlags{engine::sfBackward} : engine::TSeekFlags{};
  player_.Seek(target, flags, false);
  // Repeated Left or Right presses step from the last target, not from a report that may not have
  // caught up.
  position_ = target;
  HoldFlags();
}

void TfrmTrim::HoldFlags() { seek_hold_.start(); }

void TfrmTrim::ClearFlags() {
  seek_drag_ = false;
  range_drag_ = false;
}

bool TfrmTrim::HandleKey(int key) {
  switch (key) {
    case Qt::Key_Space:
      TogglePlay();
      return true;
    case Qt::Key_Left:
      // A negative position counts as 0.
      SeekTo(std::max<int64_t>(position_, 0) - kSeekStep);
      return true;
    case Qt::Key_Right:
      SeekTo(std::max<int64_t>(position_, 0) + kSeekStep);
      return true;
    default:
      return false;
  }
}

bool TfrmTrim::RangeBarKey(const QKeyEvent& key) {
  // With Shift the out mark moves, otherwise the in mark.
  const bool end_mark = key.modifiers() & Qt::ShiftModifier;
  int64_t step = 0;
  switch (key.key()) {
    case Qt::Key_Up:
      step = 1;
      break;
    case Qt::Key_Down:
      step = -1;
      break;
    case Qt::Key_PageUp:
      step = kMarkPageStep;
      break;
    case Qt::Key_PageDown:
      step = -kMarkPageStep;
      break;
    // Left and Right alone seek, here as everywhere in the dialog.
    case Qt::Key_Right:
      // Plain Left and Right give 0 here and fall through to HandleKey, which seeks.
      step = end_mark ? 1 : 0;
      break;
    case Qt::Key_Left:
      step = end_mark ? -1 : 0;
      break;
    default:
      break;
  }
  if (step == 0) return false;
  // Without a source the key is still consumed, so that it does not move the bar.
  if (marks_.DurationSec() <= 0 || refused_) return true;
  // The marks stay a second apart, as a drag leaves them.
  int64_t in_sec = marks_.InSec();
  int64_t out_sec = marks_.OutSec();
  if (end_mark) {
    // With in at 10, out at 11 and a 60-second source, Shift+Down gives 10, which is clamped back
    // to 11: nothing changes and the key is only consumed.
    out_sec = std::clamp<int64_t>(out_sec + step, std::min(in_sec + 1, marks_.DurationSec()),
                                  marks_.DurationSec());
  } else {
    in_sec = std::clamp<int64_t>(in_sec + step, 0, std::max<int64_t>(out_sec - 1, 0));
  }
  if (in_sec == marks_.InSec() && out_sec == marks_.OutSec()) return true;
  marks_.SetSeconds(in_sec, out_sec);
  // As a press on the bar: playback leaves the seek bar alone until the seek has been made.
  seek_hold_.stop();
  seek_drag_ = range_drag_ = true;
  MarkMoved(end_mark ? out_sec : in_sec);
  // The seek waits until the key steps have rested for kKeyStepRestMs.
  mark_key_rest_.start();
  return true;
}

bool TfrmTrim::eventFilter(QObject* watched, QEvent* event) {
  // Only the range bar's resizes refit the marks; the event still goes on to the bar.
  if (watched == &RangeBar() && event->type() == QEvent::Resize) {
    FitMarksToBar();
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  // The application-wide filter sees every object; only widgets are looked at.
  if (widget == nullptr) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
      // Each bar sets its own flag, so a release can tell that a drag ended.
      if (widget == &SeekBar() || widget == &RangeBar()) {
        // A new press takes over from the hold of an earlier seek.
        seek_hold_.stop();
        (widget == &SeekBar() ? seek_drag_ : range_drag_) = true;
      }
      break;
    case QEvent::MouseButtonRelease:
      // The range bar seeks from its own release handler, once its marks have moved; a release
      // that travels on to a parent widget finds the hold running and seeks no more.
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
          (seek_drag_ || range_drag_) && !seek_hold_.isActive() && widget != &RangeBar()) {
        SeekToBar();
      }
      break;
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      // The range bar takes the arrow, Page and Shift keys that move its marks before anything
      // else.
      if (widget == &RangeBar() && RangeBarKey(*key)) return true;
      // Unmodified keys in any widget of this dialog go to HandleKey, which consumes only Space,
      // Left and Right.
      if (widget->window() == this && key->modifiers() == Qt::NoModifier) {
        return HandleKey(key->key());
      }
      break;
    }
    default:
      break;
  }
  return false;
}

}  // namespace korvex::ui
