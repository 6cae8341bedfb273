// A window that plays one file with the player: the picture fills the window, and the keys
// are those of a Linux player: space pauses and resumes, Left and Right seek 5 s, "." steps one
// picture, "m" mutes, "9" and "0" turn the volume down and up, "q" and Escape close the
// window. The title shows the file's name, the position and the duration. Closing the window
// stops the player.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/player/media_player.h"

namespace Ui {
class PlayerWindow;
}

namespace korvex::ui {

class VideoWidget;

class PlayerWindow : public QWidget {
 public:
  explicit PlayerWindow(QWidget* parent = nullptr);
  ~PlayerWindow() override;

  static constexpr int64_t kSeekStep = 5'000'000;  // microseconds
  static constexpr engine::TAudioVolume kVolumeStep = 8;

  engine::TMediaPlayer& Player() { return player_; }
  VideoWidget& Video();

  // Stops what plays and starts playing `file`, a path as the system's bytes (a name that is
  // not UTF-8 stays as it is). False with the reason in Player().LastErrMsg().
  bool Open(const std::string& file);

  // A time for the title: h:mm:ss, or m:ss under an hour; whole seconds.
  static QString TimeText(int64_t microseconds);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void TogglePause();
  void SeekBy(int64_t amount);
  void ChangeVolume(engine::TAudioVolume amount);
  void ShowTitle(int64_t position);

  std::unique_ptr<Ui::PlayerWindow> form_;
  QString file_name_;      // without its folder, for the title
  int64_t duration_ = -1;  // of the open file in microseconds; 0 or less when unknown
  engine::TMediaPlayer player_;
};

}  // namespace korvex::ui
