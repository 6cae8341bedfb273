// The watermark editor (TfrmWaterMark): lays text and picture watermarks over the selected
// job's video on a layered canvas, places them by dragging, sets their font, colours,
// background, opacity and the period in which each shows, and plays the source under them with
// its own player, whose frame hook hands each frame to the canvas. Ok writes the list into the
// job's Watermarks; Cancel and closing write nothing. Made anew for every use.
//
// Rows whose text was emptied are dropped by Ok; a picture mark may be a BMP of any depth the
// engine reads or a PNG with its transparency.
#pragma once

#include <QDialog>
#include <QImage>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/player/media_player.h"
#include "ui/dialogs/watermark/hook_busy.h"
#include "workflow/watermark_entry.h"

namespace Ui {
class TfrmWaterMark;
}
class QLineEdit;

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

class WatermarkCanvas;
class WatermarkLayer;

// The page of the web site that explains watermarks.
inline constexpr const char* kWatermarkHelpPath =
    "/video-converter/how-to-add-watermark-to-a-video.htm";

class TfrmWaterMark : public QDialog {
 public:
  using OpenUrl = std::function<bool(const std::string&)>;

  TfrmWaterMark(QWidget* parent, workflow::JobList& jobs, platform::Dialogs& dialogs,
                workflow::AppSettings& settings, OpenUrl open_url);
  ~TfrmWaterMark() override;

  // One row of the list: the entry it came from (or a new one), its row text in WmText for a
  // text mark and in ImageFile for a picture mark, and its layer. The layer's place and
  // master opacity are the live values.
  struct Row {
    workflow::TWmRec Mark;
    WatermarkLayer* Layer = nullptr;
  };

  engine::TMediaPlayer& Player() { return player_; }
  WatermarkCanvas& Canvas();
  const std::vector<Row>& Rows() const { return rows_; }
  int64_t DurationUs() const { return duration_us_; }
  bool SeekDrag() const { return seek_drag_; }
  // The playback time of the last frame the canvas shows, microseconds; -1 before the first.
  int64_t ShownTime() const { return shown_time_; }
  // The web page Help opens.
  static std::string HelpAddress();

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetUpControls();
  void SetDefaults();
  void ConnectControls();
  void ConnectPlayer();
  void OpenShownSource();
  void PlayerFileOpen(int64_t duration, int width, int height);
  void PlayerState(engine::TPlayState state);
  // On the player's video thread.
  void PlayerHook(engine::Bitmap24& frame, int64_t pts);
  // On the main thread: the newest frame the hook handed over.
  void ShowHookedFrame();

  // The size of the pictures the marks are placed on: the ranges of the position bars and the
  // canvas's frame.
  void UseFrameSize(int width, int height);
  // The open source's sample aspect, for the picture as the hook hands it over.
  double PixelShape(int width, int height);
  void BuildRows();
  void AppendRow(const workflow::TWmRec& mark, WatermarkLayer* layer);
  int SelectedRow() const;
  int RowOfLayer(const WatermarkLayer* layer) const;
  void SelectRow(int row);
  void LoadControls(int row);
  void EnableControls();
  void EnableTextControls(bool enabled);

  void AddTextClick();
  void AddImageClick();
  void DeleteClick();
  void MoveRow(int step);
  void OkClick();
  void PlayClick();
  void PauseClick();
  void HelpClick();

  // The text mark as the controls describe it for row `row`.
  workflow::TWmRec TextMarkOf(const Row& row) const;
  void RenderText(int row);
  void RenderSelected();
  void HorizChange();
  void VertChange();
  void TranChange();
  void RangeChange();
  void StyleChange(uint32_t bit, bool on);
  void ShowPosition(const WatermarkLayer& layer);
  void ShowPeriod(const Row& row);
  // Each row's layer shown when the time `pts` lies in its period, hidden otherwise.
  void ShowLayersAt(int64_t pts);
  void EditRowText(int row);
  void HideEditor();
  void SeekBarMouse(Qt::MouseButtons buttons, int x);
  // Seeks the player to the seek bar's position, as a drag or a key step leaves it.
  void SeekToBar();

  controls::TTrackBar2& Bar(const char* name) const;

  std::unique_ptr<Ui::TfrmWaterMark> form_;
  workflow::JobList& jobs_;
  platform::Dialogs& dialogs_;
  workflow::AppSettings& settings_;
  OpenUrl open_url_;
  QLineEdit* edt1_ = nullptr;

  int job_ = -1;  // the job whose marks are edited
  std::vector<Row> rows_;
  int64_t duration_us_ = 0;
  int frame_width_ = 0, frame_height_ = 0;
  int edit_row_ = -1;
  bool loading_ = false;  // controls are being set from a row, not by the user
  bool seek_drag_ = false;
  bool open_pending_ = false;
  bool rows_built_ = false;
  QTimer seek_hold_;
  int64_t shown_time_ = -1;

  // The hand-over from the video thread: the newest frame with the crop outline drawn, and
  // its time. hook_target_ enabled: the hook hands frames over at all.
  HookBusy hook_busy_;
  std::mutex hook_mutex_;
  bool hook_target_ = false;
  QImage hooked_frame_;
  int64_t hooked_time_ = -1;
  std::atomic<bool> hook_posted_{false};
  int crop_left_ = 0, crop_top_ = 0, crop_right_ = 0, crop_bottom_ = 0;

  // Last: stopped and gone before the dialog's handlers and widgets.
  engine::TMediaPlayer player_;
};

}  // namespace korvex::ui
