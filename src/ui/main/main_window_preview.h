// The main window's preview of the selected source: play, pause, stop, previous and next file,
// the seek bar with the elapsed time and the duration, the volume bar and the mute button
// (both kept in the settings) and the snapshot button. It drives the main window's player and
// the controls of the preview panel; the window owns all of them.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/player/media_player.h"
#include "platform/dialogs.h"
#include "workflow/app_settings.h"
#include "workflow/job_list.h"

namespace Ui {
class TfrmMain;
}

namespace korvex::ui {

struct MainPreviewContext {
  Ui::TfrmMain& form;
  engine::TMediaPlayer& player;
  workflow::JobList& jobs;
  workflow::AppSettings& settings;
  platform::Dialogs& dialogs;
  std::function<bool(const std::string&)> open_folder;
  std::string library_folder;       // where the player's libraries are loaded from
  std::function<void()> add_files;  // the Add command
};

class MainPreview : public QObject {
 public:
  // How far Left and Right move the position, in microseconds.
  static constexpr int64_t kKeySeekStep = 5'000'000;
  // How long position reports leave the seek bar alone after a seek, so that it does not jump
  // back to the old position before the player has moved.
  static constexpr int kSeekSettleMs = 300;

  explicit MainPreview(MainPreviewContext context);
  ~MainPreview() override;

  // Resumes the paused file when its row is the selected one; otherwise opens the selected row
  // (row 0 when none is selected). With an empty list it runs Add and plays the first added
  // file.
  void Play();
  void Pause();
  // Stops playback and waits for it; the panel returns to rest.
  void Stop();
  // Select the row above or below and Play; nothing at the list's ends.
  void Previous();
  void Next();
  // Space: Play when stopped or paused, else Pause.
  void TogglePlay();
  // Left and Right: moves the position of the open file, kept within the file.
  void SeekBy(int64_t amount);
  // Saves the current picture as the snapshot settings ask, then opens the snapshot folder.
  void Snapshot();
  void ToggleMute();

  // Previous is enabled above row 0, Next below the last row.
  void UpdatePreviousNext();
  // The panel as the window shows it at start-up: only Play enabled.
  void ShowAtRest();
  // The volume bar and the mute button from the settings, and the player with them.
  void RestoreVolumeAndMute();
  // Told by the Add command after it added files: plays when Play asked for them.
  void FilesAdded();

  bool Stopped() const { return stopped_; }
  bool PausedFlag() const { return paused_; }
  bool Dragging() const { return dragging_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConnectControls();
  void SetUpBars();
  void OpenSelected();
  void SelectRow(int row);
  // The highest selected row, or row 0 when none is selected.
  int SelectedRow() const;
  void SetButtons(bool play, bool pause, bool stop, bool snap);
  void ShowTimesAtRest();
  void ShowMute(bool mute);
  void SetVolume(int volume);
  void SeekToBar();

  void FileOpened(int64_t duration, int frame_width, int frame_height, int& screen_width,
                  int& screen_height);
  void PositionChanged(int64_t position);
  void StateChanged(engine::TPlayState state);

  MainPreviewContext context_;
  Ui::TfrmMain& form_;
  engine::TMediaPlayer& player_;
  bool paused_ = false;
  bool stopped_ = true;
  bool dragging_ = false;
  bool play_after_adding_ = false;
  int64_t duration_ = 0;          // of the open file, microseconds
  int64_t key_seek_target_ = -1;  // where the last key sent the player, while it settles
  int opened_ = 0;                // files opened so far: tells a stop at an end which file ended
  QTimer seek_settle_;
};

}  // namespace korvex::ui
