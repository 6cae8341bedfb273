#include "ui/media/player_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <algorithm>

#include "ui/media/video_widget.h"
#include "ui_player_window.h"

namespace korvex::ui {

using engine::TCustomMediaPlayer;

PlayerWindow::PlayerWindow(QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui::PlayerWindow>()) {
  form_->setupUi(this);
  // The player raises its events on the main thread, so the handlers may touch the window.
  player_.OnFileOpen = [this](TCustomMediaPlayer*, int64_t duration, int, int, int&, int&) {
    duration_ = duration;
  };
  player_.OnPosition = [this](TCustomMediaPlayer*, int64_t position) { ShowTitle(position); };
}

PlayerWindow::~PlayerWindow() {
  // While the window is whole: stopping waits for the player's threads, which may still be
  // delivering an event to it.
  player_.Stop(true);
}

VideoWidget& PlayerWindow::Video() { return *form_->video; }

bool PlayerWindow::Open(const std::string& file) {
  duration_ = -1;
  // For the title only: bytes that are not UTF-8 show as replacement characters there.
  file_name_ = QFileInfo(QFile::decodeName(QByteArray::fromStdString(file))).fileName();
  if (!player_.Open(file, form_->video, false)) return false;
  ShowTitle(0);
  return true;
}

QString PlayerWindow::TimeText(int64_t microseconds) {
  const int64_t seconds = std::max<int64_t>(microseconds, 0) / 1'000'000;
  const auto two_digits = [](int64_t value) {
    return QString::number(value).rightJustified(2, '0');
  };
  if (seconds < 3600) return QString::number(seconds / 60) + ':' + two_digits(seconds % 60);
  return QString::number(seconds / 3600) + ':' + two_digits(seconds / 60 % 60) + ':' +
         two_digits(seconds % 60);
}

void PlayerWindow::ShowTitle(int64_t position) {
  QString title = file_name_ + " - " + TimeText(position);
  if (duration_ > 0) title += " / " + TimeText(duration_);
  setWindowTitle(title);
}

void PlayerWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
      TogglePause();
      break;
    case Qt::Key_Left:
      SeekBy(-kSeekStep);
      break;
    case Qt::Key_Right:
      SeekBy(kSeekStep);
      break;
    case Qt::Key_Period:
      player_.StepFrame();
      break;
    case Qt::Key_M:
      player_.SetMute(!player_.Mute());
      break;
    case Qt::Key_9:
      ChangeVolume(-kVolumeStep);
      break;
    case Qt::Key_0:
      ChangeVolume(kVolumeStep);
      break;
    case Qt::Key_Q:
    case Qt::Key_Escape:
      close();
      break;
    default:
      QWidget::keyPressEvent(event);
  }
}

void PlayerWindow::closeEvent(QCloseEvent* event) {
  player_.Stop(true);
  event->accept();
}

void PlayerWindow::TogglePause() {
  if (player_.Paused()) {
    player_.Resume();
  } else {
    player_.Pause();
  }
}

// From the position shown last, kept within the file; back seeks land at or before the target.
void PlayerWindow::SeekBy(int64_t amount) {
  int64_t target = std::max<int64_t>(std::max<int64_t>(player_.CurrentPosition(), 0) + amount, 0);
  if (duration_ > 0) target = std::min(target, duration_);
  const engine::TSeekFlags flags =
      amount < 0 ? engine::TSeekFlags{engine::sfBackward} : engine::TSeekFlags{};
  player_.Seek(target, flags, false);
}

void PlayerWindow::ChangeVolume(engine::TAudioVolume amount) {
  player_.SetAudioVolume(std::clamp(player_.AudioVolume() + amount, 0, engine::kFullVolume));
}

}  // namespace korvex::ui
