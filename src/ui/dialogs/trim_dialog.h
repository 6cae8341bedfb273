// The trim dialog: plays the selected job's source with its own player and lets the user mark
// the part to keep with a start and an end mark in whole seconds, set on a range bar under the
// seek bar. Ok writes the marks into the job record and the list's "Trimmed Length" column;
// Cancel and the close button write nothing.
//
// Showing the dialog (show() or exec()) opens the selected row's source, selecting row 0 when
// the list has rows but none is selected, and reads the marks from its job record. A source
// shorter than one second is refused with a message and the dialog closes again.
//
// Keys anywhere in the dialog: Space plays and pauses, Left and Right seek 5 s; Enter is Ok.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <cstdint>
#include <memory>

#include "engine/player/media_player.h"
#include "ui/dialogs/trim_marks.h"

namespace Ui {
class TfrmTrim;
}

class QKeyEvent;

namespace korvex::platform {
class Dialogs;
}
namespace korvex::workflow {
class AppSettings;
class JobList;
}  // namespace korvex::workflow
namespace korvex::controls {
class TTrackBar2;
}

namespace korvex::ui {

class TfrmTrim : public QDialog {
 public:
  TfrmTrim(QWidget* parent, workflow::JobList& jobs, platform::Dialogs& dialogs,
           workflow::AppSettings& settings);
  ~TfrmTrim() override;

  static constexpr int64_t kSeekStep = 5'000'000;  // microseconds, for Left and Right
  static constexpr int64_t kMarkPageStep = 10;     // seconds, for Page Up and Down on the bars
  // After a seek, position reports that still come from before it do not move the seek bar.
  static constexpr int kSeekHoldMs = 300;

  engine::TMediaPlayer& Player() { return player_; }
  const TrimMarks& Marks() const { return marks_; }
  bool IsPaused() const { return is_paused_; }
  bool IsStopped() const { return is_stopped_; }
  // Set from a left-button press on the seek bar or a mark move until the seek that follows
  // the release has had its time; meanwhile playback does not move the seek bar.
  bool SeekDrag() const { return seek_drag_; }
  bool RangeDrag() const { return range_drag_; }

  // Closing stops the player without waiting for it.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  // Installed on the application while the dialog is shown: the mouse presses and releases
  // that arm and fire the seek, and the dialog's keys; on the range bar: its resizing.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetUpBars();
  void ConnectButtons();
  void ConnectPlayer();
  // The showing's work once the dialog's loop runs: opens the row's source and reads its marks.
  void OpenShownSource();
  // Opens the job's source into the preview; false (with a message) when it cannot be played.
  bool OpenSource();
  void PlayerFileOpen(int64_t duration);
  void PlayerPosition(int64_t position);
  void PlayerState(engine::TPlayState state);
  // Shows the refusal of a source too short to trim and closes the dialog.
  void RefuseShortSource();

  void PlayClick();
  void PauseClick();
  void StopClick();
  void DefaultClick();
  void OkClick();
  void EnablePlayback(bool playing);
  // Space: pauses what plays, else plays.
  void TogglePlay();
  bool HandleKey(int key);
  // Up and Down move the start mark a second, Page Up and Down ten seconds; with Shift they,
  // and Left and Right, move the end mark. The player seeks to the moved mark as after a drag.
  bool RangeBarKey(const QKeyEvent& key);

  // The seek bar's pictures, the range bar's marks, and the pointer on both bars.
  const QImage& FittedSeekTrack();
  void DrawSeekTrack(QPainter& canvas);
  void DrawSeekThumb(QPainter& canvas, int x, int y);
  void DrawRange(QPainter& canvas, int y);
  void SeekBarMove(Qt::MouseButtons buttons, int x);
  void RangeBarDown(Qt::MouseButton button, int x);
  void RangeBarMove(Qt::MouseButtons buttons, int x);
  void RangeBarUp(Qt::MouseButton button, int x);
  // A mark moved to `second`: the seek bar goes there and the texts follow.
  void MarkMoved(int64_t second);
  void ShowMarks();
  void FitMarksToBar();

  // Seeks to the seek bar's position and holds the flags for kSeekHoldMs.
  void SeekToBar();
  // Seeks to `target` microseconds, the seek bar following, with the same hold.
  void SeekTo(int64_t target);
  void HoldFlags();
  void ClearFlags();

  controls::TTrackBar2& SeekBar();
  controls::TTrackBar2& RangeBar();

  std::unique_ptr<Ui::TfrmTrim> form_;
  workflow::JobList& jobs_;
  platform::Dialogs& dialogs_;
  workflow::AppSettings& settings_;

  int row_ = -1;               // the job being trimmed
  bool opened_ = false;        // the row's source was opened in this showing
  bool refused_ = false;       // the opened source is too short to trim
  bool open_pending_ = false;  // the showing's opening waits for the dialog's loop
  int64_t position_ = 0;       // the last reported playback position, microseconds
  TrimMarks marks_;
  bool seek_drag_ = false;
  bool range_drag_ = false;
  bool is_paused_ = false;
  bool is_stopped_ = false;
  bool filter_installed_ = false;
  QTimer seek_hold_;
  // Runs from a key's move of a mark until the keys rest; the seek follows then, as a release
  // follows a drag (the player takes one seek at a time).
  QTimer mark_key_rest_;

  QImage seek_track_;  // as drawn, stretched to the seek bar's width when that changes
  QImage seek_track_fitted_;
  QPixmap seek_thumb_;
  QPixmap mark_in_;
  QPixmap mark_out_;

  // Last: stopped and gone before the dialog's handlers and widgets.
  engine::TMediaPlayer player_;
};

}  // namespace korvex::ui
