// The splash window shown while the application starts: the cover picture in a window without
// a frame, centred on the screen. Every two seconds it looks whether the main window is
// showing, and hides itself once it is.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <string>

namespace korvex::ui {

class TfrmCover : public QWidget {
 public:
  static constexpr int kTimerInterval = 2000;  // milliseconds
  static constexpr QSize kDesignSize{399, 239};

  // `main_window` is the window whose showing ends the splash. The picture is a JPEG file;
  // without it (or when it cannot be read) the window is empty and of the design size.
  explicit TfrmCover(QWidget* main_window, const std::string& picture_path = DeliveredPicture());

  // The delivered cover picture, or empty when it is missing.
  static std::string DeliveredPicture();

  // Shows the splash and paints it at once, before the event loop runs.
  void ShowAtOnce();

  // The timer's work: hides the splash when the main window is visible.
  void OnTimer();

  QTimer& Timer() { return tmr1_; }
  QLabel& Cover() { return *imgCover_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QPointer<QWidget> main_window_;
  QLabel* imgCover_;  // owned by this window
  QTimer tmr1_;
};

}  // namespace korvex::ui
