// The crop and picture-adjust dialog: plays the selected job's source with its own player,
// lets the user cut margins off the picture with a rectangle over it (or typed in source
// pixels on the "Crop" page) and set brightness, contrast, saturation and exposure, and shows
// the result beside the source as the conversion will write it. Ok writes the margins, the
// adjustments and the fit choice into the job; Cancel and the close button write nothing.
//
// The player renders into a hidden panel; its hook hands every decoded picture (upright, at
// its stored size) to the dialog, which keeps the latest under a lock, and a 100 ms timer
// draws the source and the result. The margins refer to the picture as it is shown: turned as
// its stream asks, in the stored pixels the conversion crops. An anamorphic source is drawn at
// its shown shape.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/bitmap/bitmap24.h"
#include "engine/player/media_player.h"
#include "ui/dialogs/crop/crop_geometry.h"

namespace Ui {
class TfrmCrop;
}

namespace korvex::platform {
class Dialogs;
}
namespace korvex::workflow {
class AppSettings;
class JobList;
struct FrameEffects;
}  // namespace korvex::workflow
namespace korvex::controls {
class TRectTracker;
class TTrackBar2;
}  // namespace korvex::controls

namespace korvex::ui {

class TfrmCrop : public QDialog {
 public:
  TfrmCrop(QWidget* parent, workflow::JobList& jobs, platform::Dialogs& dialogs,
           workflow::AppSettings& settings);
  ~TfrmCrop() override;

  static constexpr int kTimerMs = 100;
  // After a seek, position reports that still come from before it do not move the seek bar.
  static constexpr int kSeekHoldMs = 300;

  engine::TMediaPlayer& Player() { return player_; }
  controls::TRectTracker& Tracker() { return *tracker_; }
  // True once the shown row's source is open and its picture laid out.
  bool SourceShown() const { return source_shown_; }
  // The fitted source picture in imgPreview's coordinates, shrunk by one pixel on each side.
  QRect PictureRect() const { return picture_rect_; }
  // The source's picture as shown upright, in its stored pixels; 0 x 0 without video.
  QSize SourceSize() const { return source_size_; }
  CropMargins ViewMargins() const { return view_; }
  CropMargins SourceCrop() const { return source_crop_; }
  // The result of the last drawing, at its own size, and the time of its frame; empty and -1
  // before the first.
  engine::Bitmap24 OutputFrame() const { return output_frame_; }
  int64_t OutputPts() const { return output_pts_; }

  // A copy of the latest picture the player's hook delivered; empty before the first.
  engine::Bitmap24 LatestFrame() const;

  // What Timer1 does: draws the latest picture and its result, when either changed since.
  void DrawFrames();

  // Closing stops the timer and the player (without waiting for it).
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  // The mute button toggles on the press itself.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetUpBars();
  void SetUpTracker();
  void ConnectButtons();
  void ConnectPlayer();
  void OpenShownSource();
  // Step by step of the showing, once the source is open.
  void ShowPicture(engine::TMediaProbe& probe);
  void ShowNoPicture();
  void ShowAdjustments();
  void RestoreVolumeAndMute();

  void PlayerFileOpen(int64_t duration);
  void PlayerPosition(int64_t position);
  void PlayerState(engine::TPlayState state);
  // On the player's video decode thread.
  void PlayerHook(const engine::Bitmap24& picture, int64_t pts);

  void PlayClick();
  void PauseClick();
  void StopClick();
  void EnablePlayback(bool playing);
  void ToggleMute();
  void ShowMute(bool mute);
  void SeekToBar();

  // The rectangle, the margins and the fields follow each other.
  void TrackerPressed();
  void TrackerMoved();
  void TypedMargin(int CropMargins::*side, int CropMargins::*opposite, bool vertical, int value);
  void ResetMargins();
  void PlaceTracker();
  void ShowMargins();

  void AdjustmentBarMoved(controls::TTrackBar2& bar);
  void ResetAdjustments();
  workflow::FrameEffects Adjustments() const;

  void OkClick();

  std::unique_ptr<Ui::TfrmCrop> form_;
  workflow::JobList& jobs_;
  platform::Dialogs& dialogs_;
  workflow::AppSettings& settings_;
  controls::TRectTracker* tracker_ = nullptr;  // a child of imgPreview
  QTimer timer1_;
  QTimer seek_hold_;

  int row_ = -1;
  bool opened_ = false;  // the row's source was opened in this showing
  bool open_pending_ = false;
  bool source_shown_ = false;
  bool has_video_ = false;
  int64_t duration_us_ = 0;
  bool seek_drag_ = false;
  std::atomic<bool> is_paused_{false};
  std::atomic<bool> is_stopped_{true};

  QRect picture_rect_;
  QSize source_size_;
  double pixel_shape_ = 1.0;  // the source's pixel width over height
  CropMargins view_;
  CropMargins source_crop_;
  QRect press_rect_;
  bool moving_whole_ = false;
  bool margins_writing_ = false;  // the dialog itself is filling the margin fields

  // Written by the hook on the decode thread, read by the timer: one lock for both.
  mutable std::mutex latest_mutex_;
  engine::Bitmap24 latest_frame_;
  int64_t latest_pts_ = -1;
  uint64_t latest_serial_ = 0;

  // The timer's own pictures (main thread only).
  engine::Bitmap24 work_frame_;
  engine::Bitmap24 output_frame_;
  int64_t output_pts_ = -1;
  uint64_t drawn_serial_ = 0;
  bool redraw_ = false;  // the margins or the adjustments changed since the last drawing
  QImage preview_canvas_;
  QImage output_canvas_;

  // Last: stopped and gone before the dialog's handlers and widgets.
  engine::TMediaPlayer player_;
};

}  // namespace korvex::ui
