/*
 * Implements the engine's preview window with a Qt tool widget. The factory makes a
 * QtPreviewWindow, which owns a PreviewWidget. Each engine bitmap is copied into a QImage and
 * handed to the widget with its caption. The widget paints black, then draws the image at its
 * origin, and it records a close by the user so that later Show calls are ignored.
 */
#include "ui/media/preview_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "ui/media/bitmap_image.h"

namespace korvex::ui {

namespace {

class PreviewWidget : public QWidget {
 public:
  // With no parent this is a top-level tool window, centred on the primary screen's available area
  // when there is a primary screen.
  PreviewWidget(int width, int height) : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(width, height);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
  }

  bool closed() const { return closed_; }

  void Present(QImage picture, const QString& caption) {
    picture_ = std::move(picture);
    setWindowTitle(caption);
    // The first picture makes the window visible; later ones only schedule a repaint.
    if (!isVisible()) show();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(0, 0, picture_);
  }

  void closeEvent(QCloseEvent* event) override {
    closed_ = true;
    event->accept();
  }

 private:
  QImage picture_;
  bool closed_ = false;
};

class QtPreviewWindow : public engine::PreviewWindow {
 public:
  QtPreviewWindow(int width, int height) : widget_(width, height) {}

  bool Closed() const override { return widget_.closed(); }

  // Once the user has closed the window, it stays hidden and pictures are dropped before they are
  // copied.
  void Show(const engine::Bitmap24& picture, const std::string& caption) override {
    if (widget_.closed()) return;
    // A copy: the engine reuses its bitmap for the next picture.
    widget_.Present(ImageView(picture).copy(), QString::fromStdString(caption));
  }

 private:
  PreviewWidget widget_;
};

}  // namespace

std::unique_ptr<engine::PreviewWindow> QtPreviewWindowFactory::CreatePreviewWindow(int width,
                                                                                   int height) {
  return std::make_unique<QtPreviewWindow>(width, height);
}

}  // namespace korvex::ui
