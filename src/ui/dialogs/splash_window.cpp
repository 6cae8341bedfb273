/*
 * Builds the start-up splash: the cover JPEG is decoded by the engine's reader, the frameless
 * window takes the picture's size (or the design size without one), and each showing centres it on
 * the primary screen. The repeating timer runs only while the splash is visible, since showEvent
 * starts it and hideEvent stops it; each tick hides the splash once the main window is visible.
 * ShowAtOnce paints the window before the application's event loop has started.
 */
#include "ui/dialogs/splash_window.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QVBoxLayout>
#include <QtDebug>

#include "engine/bitmap/bitmap_error.h"
#include "engine/bitmap/jpeg_file.h"
#include "platform/app_paths.h"

namespace korvex::ui {
namespace {

// The JPEG decoded by the engine's libjpeg reader; null when there is no picture. A picture
// that cannot be read is reported and leaves the splash empty: start-up goes on without it.
QImage ReadCover(const std::string& path) {
  if (path.empty()) return {};
  try {
    const engine::Bitmap24 bitmap = engine::ReadJpegFile(path);
    // The QImage only wraps the bitmap's buffer, which ends with `bitmap` at the close of the try;
    // copy() gives the image pixels of its own. The bytes are taken in blue, green, red order.
    return QImage(bitmap.Data(), bitmap.Width(), bitmap.Height(), bitmap.Stride(),
                  QImage::Format_BGR888)
        .copy();
  } catch (const engine::BitmapError& error) {
    qWarning("%s", error.what());
    return {};
  }
}

constexpr const char* kTwinSuffix = "@2x.jpg";

}  // namespace

TfrmCover::TfrmCover(QWidget* main_window, const std::string& picture_path)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint),
      main_window_(main_window),
      imgCover_(new QLabel(this)) {
  setObjectName("TfrmCover");
  imgCover_->setObjectName("imgCover");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(imgCover_);
  const QImage picture = ReadCover(picture_path);
  if (picture.isNull()) {
    setFixedSize(kDesignSize);
  } else {
    QPixmap pixmap = QPixmap::fromImage(picture);
    // The delivered twin has twice the pixels of the window's size.
    if (picture_path.ends_with(kTwinSuffix)) pixmap.setDevicePixelRatio(2.0);
    imgCover_->setPixmap(pixmap);
    // The size in layout units: a twin of 798 by 478 pixels at ratio 2 gives a window of 399 by
    // 239.
    setFixedSize(pixmap.deviceIndependentSize().toSize());
  }
  tmr1_.setObjectName("tmr1");
  tmr1_.setInterval(kTimerInterval);
  connect(&tmr1_, &QTimer::timeout, this, [this] { OnTimer(); });
}

std::string TfrmCover::DeliveredPicture() {
  // The twin is asked for only on a screen with a ratio above 1; an empty path from it falls back
  // to the plain picture.
  if (qGuiApp != nullptr && qGuiApp->devicePixelRatio() > 1.0) {
    if (std::string twin = platform::DataFilePath(std::string("skin/avimovcover") + kTwinSuffix);
        !twin.empty())
      return twin;
  }
  return platform::DataFilePath("skin/avimovcover.jpg");
}

void TfrmCover::ShowAtOnce() {
  show();
  repaint();
  // Pending paint events are delivered now; clicks and keys wait for the event loop.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmCover::OnTimer() {
  // The QPointer turns null once the main window is destroyed, and the splash then stays as it is.
  if (main_window_ && main_window_->isVisible()) hide();
}

void TfrmCover::showEvent(QShowEvent* event) {
  if (const QScreen* screen = QApplication::primaryScreen()) {
    QRect frame = geometry();
    // The available geometry leaves out task bars; the frame keeps its size and only its centre
    // moves.
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  tmr1_.start();
  QWidget::showEvent(event);
}

void TfrmCover::hideEvent(QHideEvent* event) {
  tmr1_.stop();
  QWidget::hideEvent(event);
}

}  // namespace korvex::ui
