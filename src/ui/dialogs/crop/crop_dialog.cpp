/*
 * Crop and picture-adjustment dialog for the selected job. A showing queues OpenShownSource, which
 * opens the source in a player whose hook copies each decoded picture under latest_mutex_. A
 * GUI-thread timer then draws the latest picture as it is on the left and cropped and adjusted on
 * the right. Margins are kept twice: view_ in pixels of the shown picture, edited with the
 * rectangle tracker, and source_crop_ in source pixels, edited in the spin fields; each edit
 * recomputes the other. Ok writes both sets, the zoom mode and the adjustments back to the job.
 */
#include "ui/dialogs/crop/crop_dialog.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <utility>

#include "controls/rect_tracker.h"
#include "controls/track_bar2.h"
#include "platform/dialogs.h"
#include "ui/app/preview_bars.h"
#include "ui/app/skin_pictures.h"
#include "ui/app/time_texts.h"
#include "ui/dialogs/crop/crop_picture.h"
#include "ui/media/bitmap_image.h"
#include "ui/media/dialog_player.h"
#include "ui/media/preview_letterbox.h"
#include "ui/media/video_widget.h"
#include "ui_crop_dialog.h"
#include "workflow/app_settings.h"
#include "workflow/effects/frame_effects.h"
#include "workflow/job_list.h"

namespace korvex::ui {
namespace {

using controls::TTrackBar2;
using engine::TCustomMediaPlayer;

// The caption of the message boxes raised by the dialog player helpers.
constexpr const char* kCaption = "Crop";
constexpr const char* kStoppedTime = "00:00:00";

// The bars' positions before the job's values are shown.
constexpr int kInitialBrightness = 256;
constexpr int kInitialSaturation = 256;

// The pointer formulas of the seek and volume bars keep this much of their width free.
constexpr int kSeekPointerMargin = 15;
constexpr int kVolumePointerMargin = 20;

}  // namespace

TfrmCrop::TfrmCrop(QWidget* parent, workflow::JobList& jobs, platform::Dialogs& dialogs,
                   workflow::AppSettings& settings)
    : QDialog(parent),
      form_(std::make_unique<Ui::TfrmCrop>()),
      jobs_(jobs),
      dialogs_(dialogs),
      settings_(settings) {
  form_->setupUi(this);
  // The canvases are fixed at the labels' sizes once the form is set up; every picture is fitted
  // into them.
  preview_canvas_ = QImage(form_->imgPreview->size(), QImage::Format_RGB32);
  output_canvas_ = QImage(form_->imgOutput->size(), QImage::Format_RGB32);
  timer1_.setInterval(kTimerMs);
  // Drawing is paced by this timer on the GUI thread, not by the hook, which only stores pictures.
  connect(&timer1_, &QTimer::timeout, this, [this] { DrawFrames(); });
  seek_hold_.setSingleShot(true);
  seek_hold_.setInterval(kSeekHoldMs);
  // While seek_drag_ is set, PlayerPosition leaves the thumb alone. Clearing it only when the hold
  // runs out keeps positions reported right after a seek from moving the thumb.
  connect(&seek_hold_, &QTimer::timeout, this, [this] { seek_drag_ = false; });
  SetUpBars();
  SetUpTracker();
  ConnectButtons();
  ConnectPlayer();
  player_.SetHook(true);
  PreloadDialogPlayer(player_);
}

TfrmCrop::~TfrmCrop() {
  timer1_.stop();
  // Makes PlayerHook and PlayerPosition drop anything still delivered while the player stops.
  is_stopped_ = true;
  // While the dialog is whole: the player's threads may still be delivering an event to it.
  player_.Stop(true);
}

void TfrmCrop::SetUpBars() {
  StylePreviewBar(*form_->trcPreview);
  StylePreviewBar(*form_->trcVolume);
  form_->trcPreview->setEnabled(false);
  // A left press starts a drag: from now on, reported positions leave the thumb alone until the
  // hold started by SeekToBar runs out.
  form_->trcPreview->OnMouseDown = [this](QWidget*, Qt::MouseButton button, Qt::KeyboardModifiers,
                                          int, int) {
    if (button != Qt::LeftButton) return;
    seek_hold_.stop();  // a new press takes over from the hold of an earlier seek
    seek_drag_ = true;
  };
  form_->trcPreview->OnMouseMove = [this](QWidget*, Qt::MouseButtons buttons, Qt::KeyboardModifiers,
                                          int x, int) {
    if (!(buttons & Qt::LeftButton)) return;
    TTrackBar2& bar = *form_->trcPreview;
    // The thumb follows the pointer while the left button is held; the seek itself waits for the
    // release.
    bar.SetPositionL(PointerPosition(x, bar.width(), kSeekPointerMargin, bar.Max()));
  };
  form_->trcPreview->OnMouseUp = [this](QWidget*, Qt::MouseButton button, Qt::KeyboardModifiers,
                                        int, int) {
    // Seeks only for a drag begun by a left press on this bar.
    if (button == Qt::LeftButton && seek_drag_) SeekToBar();
  };
  // Keyboard steps are treated like a drag: the bar moves first, and the seek follows when the
  // step ends.
  form_->trcPreview->OnKeyStepBegin = [this](TTrackBar2*) {
    seek_hold_.stop();
    seek_drag_ = true;
  };
  form_->trcPreview->OnKeyStepEnd = [this](TTrackBar2*) { SeekToBar(); };
  form_->trcVolume->SetMin(0);
  form_->trcVolume->SetMax(engine::kFullVolume);
  form_->trcVolume->OnMouseMove = [this](QWidget*, Qt::MouseButtons buttons, Qt::KeyboardModifiers,
                                         int x, int) {
    if (!(buttons & Qt::LeftButton)) return;
    TTrackBar2& bar = *form_->trcVolume;
    bar.SetPositionL(PointerPosition(x, bar.width(), kVolumePointerMargin, bar.Max()));
  };
  // Every volume change goes to the player and to the settings at once.
  form_->trcVolume->OnChange = [this](TTrackBar2* bar) {
    player_.SetAudioVolume(bar->PositionL());
    settings_.SetPlayerVolume(bar->PositionL());
  };

  // Each adjustment has a bar and a spin field that mirror each other. The bar's change goes
  // through AdjustmentBarMoved, and the field's change sets the bar's position.
  const struct {
    TTrackBar2* bar;
    QSpinBox* field;
    int min, max, initial;
  } adjustments[] = {
      {form_->trcContrast, form_->spedtContrast, -100, 100, workflow::kNeutralContrast},
      {form_->trcBrightness, form_->spedtBrightness, 0, 512, kInitialBrightness},
      {form_->trcSaturation, form_->spedtSaturation, 0, 512, kInitialSaturation},
      {form_->trcExposure, form_->spedtExposure, -255, 512, workflow::kNeutralExposure},
  };
  for (const auto& adjustment : adjustments) {
    TTrackBar2& bar = *adjustment.bar;
    bar.SetTickInterval(0);
    bar.SetMax(adjustment.max);
    bar.SetMin(adjustment.min);
    bar.SetSmallChange(1);
    bar.SetLargeChange(16);
    bar.SetPositionL(adjustment.initial);
    adjustment.field->setValue(adjustment.initial);
    bar.OnChange = [this](TTrackBar2* sender) { AdjustmentBarMoved(*sender); };
    connect(adjustment.field, &QSpinBox::valueChanged, this,
            [&bar](int value) { bar.SetPositionL(value); });
  }
  form_->trcAutoAdjust->SetMax(10);
}

void TfrmCrop::SetUpTracker() {
  // The tracker is a child of the preview label, so its geometry is in the label's coordinates,
  // the same as picture_rect_.
  tracker_ = new controls::TRectTracker(form_->imgPreview);
  tracker_->setObjectName("RectTracker");
  tracker_->hide();
  tracker_->OnMouseDown = [this](QWidget*, Qt::MouseButton button, Qt::KeyboardModifiers, int,
                                 int) {
    if (button == Qt::LeftButton) TrackerPressed();
  };
  tracker_->OnMouseMove = [this](QWidget*, Qt::MouseButtons, Qt::KeyboardModifiers, int, int) {
    // Moves outside every tracker zone are ignored.
    if (tracker_->TrackerZone() != controls::TTrackerZone::tzNone) TrackerMoved();
  };
  tracker_->OnMouseUp = [this](QWidget*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
    // Ends the whole-rectangle mode that TrackerMoved passes to KeptOnPicture.
    if (button == Qt::LeftButton) moving_whole_ = false;
  };

  // Member pointers let one handler serve all four fields: each entry names its own side and the
  // opposite side it must leave room for.
  const struct {
    QSpinBox* field;
    int CropMargins::*side;
    int CropMargins::*opposite;
    bool vertical;
  } margins[] = {
      {form_->spedUp, &CropMargins::top, &CropMargins::bottom, true},
      {form_->spedDown, &CropMargins::bottom, &CropMargins::top, true},
      {form_->spedLeft, &CropMargins::left, &CropMargins::right, false},
      {form_->spedRight, &CropMargins::right, &CropMargins::left, false},
  };
  for (const auto& margin : margins) {
    // Typed values take effect on Enter, on leaving the field and on its arrows, not at every
    // key: "120" would otherwise pass through 1 and 12, each made even and moved to.
    margin.field->setKeyboardTracking(false);
    // The arrows step by two.
    margin.field->setSingleStep(2);
    // The filter catches Enter in these fields; see eventFilter.
    margin.field->installEventFilter(this);
    connect(margin.field, &QSpinBox::valueChanged, this, [this, margin](int value) {
      // ShowMargins sets margins_writing_ while it fills the fields, so its own writes are not
      // taken as typing.
      if (!margins_writing_) TypedMargin(margin.side, margin.opposite, margin.vertical, value);
    });
  }
}

void TfrmCrop::ConnectButtons() {
  form_->imgbtnPlay->setIcon(SkinIcon("btn_play.png"));
  form_->imgbtnpause->setIcon(SkinIcon("btn_pause.png"));
  form_->imgbtnStop->setIcon(SkinIcon("btn_stop.png"));
  // ShowMute also makes the button checkable; its checked state is the mute state that ToggleMute
  // inverts.
  ShowMute(false);
  // Presses and Space on the mute button are handled in eventFilter, not through a clicked
  // connection.
  form_->imgbtnMute->installEventFilter(this);
  connect(form_->imgbtnPlay, &QAbstractButton::clicked, this, [this] { PlayClick(); });
  connect(form_->imgbtnpause, &QAbstractButton::clicked, this, [this] { PauseClick(); });
  connect(form_->imgbtnStop, &QAbstractButton::clicked, this, [this] { StopClick(); });
  connect(form_->btnEffectReset, &QAbstractButton::clicked, this, [this] { ResetAdjustments(); });
  connect(form_->btnCropReset, &QAbstractButton::clicked, this, [this] { ResetMargins(); });
  // Default and the crop reset both clear the margins.
  connect(form_->btnDefault, &QAbstractButton::clicked, this, [this] { ResetMargins(); });
  connect(form_->btnOk, &QAbstractButton::clicked, this, [this] { OkClick(); });
  connect(form_->btnCancel, &QAbstractButton::clicked, this, [this] { reject(); });
  connect(form_->btnClose, &QAbstractButton::clicked, this, [this] { close(); });
  // Nothing can be played until a source opens.
  EnablePlayback(false);
  // EnablePlayback(false) enables Play, so Play is disabled again here: no source is open yet.
  form_->imgbtnPlay->setEnabled(false);
}

void TfrmCrop::ConnectPlayer() {
  // These three are raised on the main thread, so the handlers may touch the dialog.
  player_.OnFileOpen = [this](TCustomMediaPlayer*, int64_t duration, int, int, int&, int&) {
    // Only the duration is used; the size arguments are left as the player passed them.
    PlayerFileOpen(duration);
  };
  player_.OnPosition = [this](TCustomMediaPlayer*, int64_t position) { PlayerPosition(position); };
  player_.OnState = [this](TCustomMediaPlayer*, engine::TPlayState state) { PlayerState(state); };
  player_.OnHook = [this](TCustomMediaPlayer*, engine::Bitmap24* picture, int64_t pts) {
    // PlayerHook only copies the picture under latest_mutex_; the timer does everything else.
    PlayerHook(*picture, pts);
  };
}

void TfrmCrop::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // For example, a dialog restored after being minimised keeps its state and does not open the
  // file again.
  if (event->spontaneous()) return;  // the window system showing it again, not a new showing
  form_->lblPTS->clear();
  form_->lblTime->clear();
  is_paused_ = true;
  is_stopped_ = true;
  form_->pageEdit->setCurrentWidget(form_->tabEffect);
  // With no selection, the first job is taken; an empty list leaves row_ at -1 and the dialog
  // blank.
  if (jobs_.Selected() < 0 && !jobs_.Empty()) jobs_.Select(0);
  row_ = jobs_.Selected();
  preview_canvas_.fill(kCropAreaColour);
  output_canvas_.fill(kCropAreaColour);
  form_->imgPreview->setPixmap(QPixmap::fromImage(preview_canvas_));
  form_->imgOutput->setPixmap(QPixmap::fromImage(output_canvas_));
  if (row_ < 0) return;
  // The letterbox mode selects the second entry, "orig" and "cent" select none, and anything else
  // selects the first. Ok writes the zoom mode back only for the first or second entry.
  const std::string& zoom = jobs_.Record(row_).ZoomMode;
  if (zoom == workflow::kZoomLetterbox) {
    form_->cmbZoom->setCurrentIndex(1);
  } else if (zoom == "orig" || zoom == "cent") {
    form_->cmbZoom->setCurrentIndex(-1);
  } else {
    form_->cmbZoom->setCurrentIndex(0);
  }
  // Opening lets events through while the player starts: done from inside the showing, a close
  // in that time would leave a modal loop running for a hidden dialog.
  if (open_pending_) return;
  open_pending_ = true;
  QMetaObject::invokeMethod(
      this, [this] { OpenShownSource(); }, Qt::QueuedConnection);
}

void TfrmCrop::OpenShownSource() {
  open_pending_ = false;
  // The dialog may have been closed, or the job list changed, before the queued call ran.
  if (!isVisible() || row_ < 0 || row_ >= jobs_.Count()) return;
  if (!LoadDialogPlayer(player_, dialogs_, kCaption)) return;
  const std::string source = jobs_.Record(row_).SourceFile;
  is_stopped_ = false;
  is_paused_ = false;
  // Events run while the file opens, so the dialog may already be closed when this returns.
  opened_ = OpenDialogSource(player_, source, form_->pan1, dialogs_, kCaption);
  if (!opened_) {
    is_stopped_ = true;
    EnablePlayback(false);
    form_->imgbtnPlay->setEnabled(false);
    return;
  }
  if (!isVisible()) {  // closed while the file opened
    is_stopped_ = true;
    // Nothing shows the file any more, so playback is stopped again.
    player_.Stop(false);
    return;
  }
  EnablePlayback(true);
  engine::TMediaProbe& probe = player_.AVProbe();
  has_video_ = probe.FirstVideoStream() >= 0;
  if (has_video_) {
    ShowPicture(probe);
  } else {
    ShowNoPicture();
  }
  ShowAdjustments();
  RestoreVolumeAndMute();
  source_shown_ = true;
  // redraw_ makes the next tick draw even when no new picture has arrived since the last draw.
  redraw_ = true;
  timer1_.start();
}

void TfrmCrop::ShowPicture(engine::TMediaProbe& probe) {
  engine::TVideoStreamInfo info;
  probe.GetVideoStreamInfo(probe.FirstVideoStream(), info);
  // Negative sizes from the stream count as 0.
  source_size_ = QSize(std::max(info.Width, 0), std::max(info.Height, 0));
  // The pixel shape is the sample aspect ratio. For example, 16:15 gives about 1.067, and a
  // missing or zero ratio counts as square pixels.
  pixel_shape_ = info.SampleAspectNum > 0 && info.SampleAspectDen > 0
                     ? static_cast<double>(info.SampleAspectNum) / info.SampleAspectDen
                     : 1.0;
  const QSize shown = ShownSize(source_size_, pixel_shape_);
  // Where the picture lies within the preview label, in label pixels; the view margins are
  // measured from its edges.
  picture_rect_ = PictureRectOf(shown, form_->imgPreview->rect());
  // A video stream that never told its size (it holds no picture) has nothing to crop.
  if (picture_rect_.isEmpty()) {
    has_video_ = false;
    ShowNoPicture();
    return;
  }
  // The first picture, until the hook delivers pictures.
  if (const engine::Bitmap24* first = player_.CurrentFrame(); first && !first->Empty()) {
    // Shown at its display shape, just as DrawFrames draws the later pictures.
    FitDraw(preview_canvas_, ImageView(*first), shown);
    form_->imgPreview->setPixmap(QPixmap::fromImage(preview_canvas_));
  }
  const workflow::TlvFilesRecord& job = jobs_.Record(row_);
  // Stored view margins are clamped at zero before the fit test below.
  view_ = {std::max(job.CropUpView, 0), std::max(job.CropDownView, 0),
           std::max(job.CropLeftView, 0), std::max(job.CropRightView, 0)};
  // Margins that no longer fit the picture (another layout, a changed file) start afresh.
  if (view_.top + view_.bottom >= picture_rect_.height() ||
      view_.left + view_.right >= picture_rect_.width())
    view_ = {};
  // The job's source margins stay where they are what its view margins show (typed values are
  // exact); otherwise they are worked out from the view margins.
  const CropMargins from_view = SourceMargins(view_, source_size_, picture_rect_.size());
  const CropMargins stored{job.CropTop, job.CropBottom, job.CropLeft, job.CropRight};
  const auto shows = [&](int source, int view, int source_side, int picture_side) {
    // A stored source margin counts only when it is set (non-negative) and converts to exactly the
    // view margin being shown.
    return source >= 0 && ViewMargin(source, source_side, picture_side) == view;
  };
  const int sw = source_size_.width(), sh = source_size_.height();
  const int pw = picture_rect_.width(), ph = picture_rect_.height();
  // Each side is checked on its own, so a job may keep some typed source margins and have the
  // others worked out.
  source_crop_ = {shows(stored.top, view_.top, sh, ph) ? stored.top : from_view.top,
                  shows(stored.bottom, view_.bottom, sh, ph) ? stored.bottom : from_view.bottom,
                  shows(stored.left, view_.left, sw, pw) ? stored.left : from_view.left,
                  shows(stored.right, view_.right, sw, pw) ? stored.right : from_view.right};
  for (QSpinBox* field : {form_->spedUp, form_->spedDown})
    field->setMaximum(std::max(sh - kMinimumKept, 0));
  for (QSpinBox* field : {form_->spedLeft, form_->spedRight})
    field->setMaximum(std::max(sw - kMinimumKept, 0));
  // The tracker is placed from view_ before it is shown, so it never appears at a stale position.
  PlaceTracker();
  tracker_->show();
  tracker_->setEnabled(true);
  form_->tabCrop->setEnabled(true);
  ShowMargins();
}

void TfrmCrop::ShowNoPicture() {
  // All crop state is cleared, so Ok writes zero margins for a source without a picture.
  source_size_ = QSize();
  picture_rect_ = QRect();
  view_ = {};
  source_crop_ = {};
  tracker_->hide();
  tracker_->setEnabled(false);
  form_->tabCrop->setEnabled(false);
  // Adjustments cannot be seen without a picture, so their controls are disabled; ShowAdjustments
  // still loads the job's values into them.
  for (TTrackBar2* bar :
       {form_->trcContrast, form_->trcBrightness, form_->trcSaturation, form_->trcExposure})
    bar->setEnabled(false);
  for (QWidget* field : std::initializer_list<QWidget*>{
           form_->spedtContrast, form_->spedtBrightness, form_->spedtSaturation,
           form_->spedtExposure, form_->btnEffectReset, form_->chkProcessText,
           form_->chkProcessImage})
    field->setEnabled(false);
  ShowMargins();
}

void TfrmCrop::ShowAdjustments() {
  // Also for a source without pictures: Ok then writes the job's own values back, not the
  // bars' starting positions, which are not neutral.
  const workflow::TlvFilesRecord& job = jobs_.Record(row_);
  form_->trcBrightness->SetPositionL(job.Brightness);
  form_->trcContrast->SetPositionL(job.Contrast);
  form_->trcSaturation->SetPositionL(job.Saturation);
  form_->trcExposure->SetPositionL(job.Exposure);
  // Each spin field is synced and redraw_ set directly, without relying on the bars' change
  // handlers.
  for (TTrackBar2* bar :
       {form_->trcContrast, form_->trcBrightness, form_->trcSaturation, form_->trcExposure})
    AdjustmentBarMoved(*bar);
  form_->chkProcessText->setChecked(job.ProcessText);
  form_->chkProcessImage->setChecked(job.ProcessImage);
}

void TfrmCrop::RestoreVolumeAndMute() {
  TTrackBar2& bar = *form_->trcVolume;
  // Showing the stored volume is no change of it: the setting keeps what it holds.
  auto keep = std::exchange(bar.OnChange, nullptr);
  bar.SetPositionL(settings_.PlayerVolume());
  bar.OnChange = std::move(keep);
  ShowMute(settings_.Mute());
}

// Ok, Cancel, Close and Escape all end the dialog through done, which halts drawing and playback
// before the dialog hides.
void TfrmCrop::done(int result) {
  timer1_.stop();
  is_stopped_ = true;
  player_.Stop(false);
  QDialog::done(result);
}

void TfrmCrop::PlayerFileOpen(int64_t duration) {
  duration_us_ = duration;
  form_->lblPTS->setText(TimeText(RoundedSeconds(duration)));
  TTrackBar2& seek = *form_->trcPreview;
  // The seek range is the bar's width in pixels, so each pixel is one step. Example: a 300-pixel
  // bar has positions 0 to 300 and a Page step of 30.
  seek.SetMax(seek.width());
  seek.SetLargeChange(std::max(1, seek.Max() / 10));  // Page Up and Down: a tenth of the file
  player_.SetAudioVolume(form_->trcVolume->PositionL());
  // The player starts with the stored volume and mute.
  player_.SetMute(settings_.Mute());
  // A file with no known length cannot be sought.
  seek.setEnabled(duration > 0);
  seek.SetPositionL(0);
}

void TfrmCrop::PlayerPosition(int64_t position) {
  // Positions delivered during or after a stop are dropped, so the labels keep what StopClick
  // wrote.
  if (is_stopped_) return;
  form_->lblTime->setText(TimeText(RoundedSeconds(position)));
  if (seek_drag_ || duration_us_ <= 0) return;
  TTrackBar2& seek = *form_->trcPreview;
  // The value is widened to 64 bits before the multiply. Example: Max 300 at 30 s of a 60 s file
  // gives 150.
  seek.SetPositionL(static_cast<int>(int64_t{seek.Max()} * position / duration_us_));
}

void TfrmCrop::PlayerState(engine::TPlayState state) {
  switch (state) {
    case engine::psPause:
      is_paused_ = true;
      form_->imgbtnPlay->setEnabled(true);
      form_->imgbtnpause->setEnabled(false);
      break;
    case engine::psStop:
      is_paused_ = false;
      is_stopped_ = true;
      EnablePlayback(false);
      break;
    case engine::psEnd:
      // Back to the start, paused: Play goes on from there.
      form_->imgbtnPlay->setEnabled(true);
      form_->imgbtnpause->setEnabled(false);
      is_paused_ = true;
      // The player is sent back to the start and paused, not stopped, so the file stays open for
      // Play.
      player_.Seek(0, {}, false);
      player_.Pause();
      // A paused player reports no position: the bar and the time show the start themselves.
      form_->trcPreview->SetPositionL(0);
      form_->lblTime->setText(TimeText(0));
      break;
    default:
      break;
  }
}

void TfrmCrop::PlayerHook(const engine::Bitmap24& picture, int64_t pts) {
  // Pictures decoded while paused are those of a seek: they are shown too.
  if (is_stopped_) return;
  // The picture is copied here and not kept by reference. DrawFrames takes its own copy under the
  // same lock.
  std::lock_guard lock(latest_mutex_);
  latest_frame_ = picture;
  latest_pts_ = pts;
  // The serial tells DrawFrames whether a picture has arrived since its last draw.
  ++latest_serial_;
}

engine::Bitmap24 TfrmCrop::LatestFrame() const {
  // A copy is returned, so the caller holds no lock while it uses the picture.
  std::lock_guard lock(latest_mutex_);
  return latest_frame_;
}

void TfrmCrop::DrawFrames() {
  {
    std::lock_guard lock(latest_mutex_);
    // Nothing is drawn before the first picture, or when nothing has changed and no redraw was
    // asked for.
    if (latest_serial_ == 0 || (latest_serial_ == drawn_serial_ && !redraw_)) return;
    // A redraw without a new picture reuses work_frame_, so crop and adjustment changes show on
    // the last picture.
    if (latest_serial_ != drawn_serial_) {
      work_frame_ = latest_frame_;
      output_pts_ = latest_pts_;
      drawn_serial_ = latest_serial_;
    }
  }
  // The drawing below uses work_frame_ outside the lock, so the hook is not held up by it.
  redraw_ = false;
  FitDraw(preview_canvas_, ImageView(work_frame_),
          ShownSize(QSize(work_frame_.Width(), work_frame_.Height()), pixel_shape_));
  form_->imgPreview->setPixmap(QPixmap::fromImage(preview_canvas_));
  // The right side is recomputed at every draw from the source margins and the bars' adjustments.
  output_frame_ = CroppedResult(work_frame_, source_crop_, Adjustments());
  FitDraw(output_canvas_, ImageView(output_frame_),
          ShownSize(QSize(output_frame_.Width(), output_frame_.Height()), pixel_shape_));
  form_->imgOutput->setPixmap(QPixmap::fromImage(output_canvas_));
}

void TfrmCrop::EnablePlayback(bool playing) {
  form_->imgbtnPlay->setEnabled(!playing);
  form_->imgbtnpause->setEnabled(playing);
  form_->imgbtnStop->setEnabled(playing);
  // Seeking also needs a known length.
  form_->trcPreview->setEnabled(playing && duration_us_ > 0);
}

void TfrmCrop::PlayClick() {
  if (row_ < 0) return;
  // Play resumes a paused player or reopens a stopped one; while playing, it does nothing.
  if (is_paused_) {
    player_.Resume();
  } else if (is_stopped_) {
    is_stopped_ = false;
    // After Stop the file is opened anew; a failure leaves the dialog stopped.
    if (!OpenDialogSource(player_, jobs_.Record(row_).SourceFile, form_->pan1, dialogs_,
                          kCaption)) {
      is_stopped_ = true;
      EnablePlayback(false);
      return;
    }
  } else {
    return;  // playing already
  }
  is_paused_ = false;
  is_stopped_ = false;
  EnablePlayback(true);
}

void TfrmCrop::PauseClick() {
  is_paused_ = true;
  player_.Pause();
  form_->imgbtnPlay->setEnabled(true);
  form_->imgbtnpause->setEnabled(false);
}

void TfrmCrop::StopClick() {
  if (player_.Paused()) player_.Resume();
  is_stopped_ = true;
  is_paused_ = false;
  player_.Stop(true);
  EnablePlayback(false);
  form_->trcPreview->SetPositionL(0);
  // The labels show a zero time until the next open reports a duration.
  form_->lblTime->setText(kStoppedTime);
  form_->lblPTS->setText(kStoppedTime);
}

void TfrmCrop::ShowMute(bool mute) {
  form_->imgbtnMute->setIcon(SkinIcon(mute ? "btn_mute1.png" : "btn_mute0.png"));
  const char* const state = mute ? "Sound off" : "Sound on";
  form_->imgbtnMute->setToolTip(state);
  form_->imgbtnMute->setAccessibleName(state);
  form_->imgbtnMute->setCheckable(true);
  form_->imgbtnMute->setChecked(mute);
}

void TfrmCrop::ToggleMute() {
  // Inverts what the button shows, so the mute state always follows the button.
  const bool mute = !form_->imgbtnMute->isChecked();
  player_.SetMute(mute);
  settings_.SetMute(mute);
  ShowMute(mute);
}

bool TfrmCrop::eventFilter(QObject* watched, QEvent* event) {
  // Enter in a margin field takes the typed value and moves the rectangle; it does not close
  // the dialog as Enter elsewhere does.
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* field = qobject_cast<QSpinBox*>(watched);
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && field &&
        (field == form_->spedUp || field == form_->spedDown || field == form_->spedLeft ||
         field == form_->spedRight)) {
      // interpretText commits the typed text, which raises valueChanged when the value differs;
      // selectAll readies the field for the next value.
      field->interpretText();
      field->selectAll();
      // Swallowing the key keeps it from reaching the dialog's default button.
      return true;
    }
  }
  if (watched == form_->imgbtnMute) {
    if (event->type() == QEvent::MouseButtonPress) {
      ToggleMute();
      // The press alone toggles mute. Release and double click are swallowed below, so the
      // button's own click handling does not run.
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick)
      return true;
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Space toggles mute too; other keys pass on.
      if (key == Qt::Key_Space) {
        ToggleMute();
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmCrop::SeekToBar() {
  const TTrackBar2& seek = *form_->trcPreview;
  if (duration_us_ <= 0 || seek.Max() <= 0) return;
  // Example: position 150 of 300 on a 60 s file seeks to 30 s.
  const double fraction = static_cast<double>(seek.PositionL()) / seek.Max();
  player_.Seek(static_cast<int64_t>(fraction * duration_us_), {}, false);
  // Starts the hold that keeps seek_drag_ set for kSeekHoldMs.
  seek_hold_.start();
}

void TfrmCrop::TrackerPressed() {
  press_rect_ = tracker_->geometry();
  // moving_whole_ tells KeptOnPicture whether the press began in the tracker's move zone.
  moving_whole_ = tracker_->TrackerZone() == controls::TTrackerZone::tzMove;
}

void TfrmCrop::TrackerMoved() {
  const QRect kept = KeptOnPicture(tracker_->geometry(), picture_rect_, moving_whole_);
  // SetBounds is called only when the tracker has left the picture.
  if (kept != tracker_->geometry())
    tracker_->SetBounds(kept.x(), kept.y(), kept.width(), kept.height());
  // The tracker's geometry leads: the view margins come from it, and the source margins from them.
  view_ = MarginsOf(tracker_->geometry(), picture_rect_);
  source_crop_ = SourceMargins(view_, source_size_, picture_rect_.size());
  ShowMargins();
  redraw_ = true;
}

void TfrmCrop::TypedMargin(int CropMargins::*side, int CropMargins::*opposite, bool vertical,
                           int value) {
  // Without a picture there is nothing to convert the typed value against.
  if (!has_video_) return;
  const int source_side = vertical ? source_size_.height() : source_size_.width();
  const int picture_side = vertical ? picture_rect_.height() : picture_rect_.width();
  // The typed value becomes the source margin through TypedSourceMargin, given the opposite
  // margin. The view margin is then derived from it and capped, so the two view margins never
  // exceed the picture side.
  source_crop_.*side = TypedSourceMargin(value, source_side, source_crop_.*opposite);
  view_.*side = std::min(ViewMargin(source_crop_.*side, source_side, picture_side),
                         std::max(picture_side - view_.*opposite, 0));
  PlaceTracker();
  ShowMargins();
  redraw_ = true;
}

void TfrmCrop::ResetMargins() {
  view_ = {};
  source_crop_ = {};
  // Without a picture the tracker is hidden, so it is not placed.
  if (has_video_) PlaceTracker();
  ShowMargins();
  redraw_ = true;
}

void TfrmCrop::PlaceTracker() {
  QRect kept = KeptRect(view_, picture_rect_);
  // The tracker is never smaller than 10 x 10; a narrower kept part shows it at that size,
  // still on the picture.
  constexpr int kTrackerMinimum = 10;
  if (kept.width() < kTrackerMinimum) {
    kept.setWidth(kTrackerMinimum);
    // Example: a kept part 4 wide at x 300 on a picture ending at 305 grows to end at 309. It is
    // then moved back so that it spans x 296 to 305.
    kept.moveRight(std::min(kept.right(), picture_rect_.right()));
  }
  if (kept.height() < kTrackerMinimum) {
    kept.setHeight(kTrackerMinimum);
    // The same as for the width: grown downward, then moved up to end on the picture's bottom
    // edge.
    kept.moveBottom(std::min(kept.bottom(), picture_rect_.bottom()));
  }
  tracker_->SetBounds(kept.x(), kept.y(), kept.width(), kept.height());
}

void TfrmCrop::ShowMargins() {
  margins_writing_ = true;
  form_->spedUp->setValue(source_crop_.top);
  form_->spedDown->setValue(source_crop_.bottom);
  form_->spedLeft->setValue(source_crop_.left);
  form_->spedRight->setValue(source_crop_.right);
  margins_writing_ = false;
  // No source size means no picture, so the label says that instead of giving a size.
  if (source_size_.isEmpty()) {
    form_->lblOutputSize->setText("Output: no picture");
    return;
  }
  // The size is worked out from the source size and the source margins.
  const QSize kept = KeptSize(source_size_, source_crop_);
  form_->lblOutputSize->setText(QString("Output: %1 x %2").arg(kept.width()).arg(kept.height()));
}

void TfrmCrop::AdjustmentBarMoved(TTrackBar2& bar) {
  // Any bar other than the first three is taken as exposure.
  QSpinBox* field = &bar == form_->trcContrast     ? form_->spedtContrast
                    : &bar == form_->trcBrightness ? form_->spedtBrightness
                    : &bar == form_->trcSaturation ? form_->spedtSaturation
                                                   : form_->spedtExposure;
  // Blocked so the field's valueChanged does not set the bar again and loop.
  const QSignalBlocker quiet(field);
  field->setValue(bar.PositionL());
  redraw_ = true;
}

void TfrmCrop::ResetAdjustments() {
  // The margins are not touched; the crop tab has its own reset.
  form_->trcBrightness->SetPositionL(workflow::kNeutralBrightness);
  form_->trcContrast->SetPositionL(workflow::kNeutralContrast);
  form_->trcSaturation->SetPositionL(workflow::kNeutralSaturation);
  form_->trcExposure->SetPositionL(workflow::kNeutralExposure);
  form_->chkProcessText->setChecked(false);
  form_->chkProcessImage->setChecked(false);
}

// Read from the bars, which the spin fields follow.
workflow::FrameEffects TfrmCrop::Adjustments() const {
  workflow::FrameEffects effects;
  effects.Brightness = form_->trcBrightness->PositionL();
  effects.Contrast = form_->trcContrast->PositionL();
  effects.Saturation = form_->trcSaturation->PositionL();
  effects.Exposure = form_->trcExposure->PositionL();
  return effects;
}

void TfrmCrop::OkClick() {
  // Without a source opened in this showing nothing of it was seen: the job stays as it was.
  if (row_ >= 0 && row_ < jobs_.Count() && opened_) {
    workflow::TlvFilesRecord& job = jobs_.Record(row_);
    job.CropUpView = view_.top;
    job.CropLeftView = view_.left;
    job.CropDownView = view_.bottom;
    job.CropRightView = view_.right;
    job.CropTop = source_crop_.top;
    job.CropBottom = source_crop_.bottom;
    job.CropLeft = source_crop_.left;
    job.CropRight = source_crop_.right;
    // Index -1 (the "orig" and "cent" modes) leaves the job's zoom mode as it was.
    if (form_->cmbZoom->currentIndex() == 0) job.ZoomMode = workflow::kZoomFull;
    if (form_->cmbZoom->currentIndex() == 1) job.ZoomMode = workflow::kZoomLetterbox;
    const workflow::FrameEffects adjustments = Adjustments();
    job.Brightness = adjustments.Brightness;
    job.Contrast = adjustments.Contrast;
    job.Saturation = adjustments.Saturation;
    job.Exposure = adjustments.Exposure;
    job.ProcessText = form_->chkProcessText->isChecked();
    job.ProcessImage = form_->chkProcessImage->isChecked();
  }
  // The dialog is accepted even when nothing was written.
  accept();
}

}  // namespace korvex::ui
