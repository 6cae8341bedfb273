#include "ui/media/video_widget.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>

namespace korvex::ui {

VideoWidget::VideoWidget(QWidget* parent) : QWidget(parent) {
  // Every paint covers the whole widget: Qt need not erase it first, which would flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  StoreSize();
}

engine::SurfaceSize VideoWidget::Size() const { return size_.load(); }

void VideoWidget::Present(std::shared_ptr<const engine::SurfacePicture> picture) {
  Deliver(std::move(picture));
}

void VideoWidget::Clear() { Deliver(nullptr); }

void VideoWidget::Deliver(std::shared_ptr<const engine::SurfacePicture> picture) {
  {
    std::lock_guard lock(mailbox_mutex_);
    picture_ = std::move(picture);
  }
  if (repaint_posted_.exchange(true)) return;
  // Queued, so that the widget is repainted on the GUI thread whichever thread presents; the
  // call is dropped if the widget is gone by then.
  QMetaObject::invokeMethod(
      this,
      [this] {
        repaint_posted_ = false;
        update();
      },
      Qt::QueuedConnection);
}

void VideoWidget::StoreSize() {
  const qreal ratio = devicePixelRatioF();
  size_ = engine::SurfaceSize{static_cast<int>(std::lround(width() * ratio)),
                              static_cast<int>(std::lround(height() * ratio))};
}

void VideoWidget::resizeEvent(QResizeEvent* event) {
  StoreSize();
  QWidget::resizeEvent(event);
}

void VideoWidget::paintEvent(QPaintEvent*) {
  std::shared_ptr<const engine::SurfacePicture> picture;
  {
    std::lock_guard lock(mailbox_mutex_);
    picture = picture_;
  }
  QPainter painter(this);
  if (!picture || picture->width <= 0 || picture->height <= 0) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  QImage image(reinterpret_cast<const uchar*>(picture->pixels.data()), picture->width,
               picture->height, picture->width * 4, QImage::Format_RGB32);
  image.setDevicePixelRatio(devicePixelRatioF());
  // A picture made for the widget's size covers it pixel for pixel. One made before a resize
  // is scaled to fit, keeping its shape, until the player sends one of the new size.
  if (image.deviceIndependentSize() == QSizeF(size())) {
    painter.drawImage(QPointF(0, 0), image);
    return;
  }
  QRectF target(QPointF(0, 0),
                image.deviceIndependentSize().scaled(QSizeF(size()), Qt::KeepAspectRatio));
  target.moveCenter(QRectF(rect()).center());
  painter.fillRect(rect(), Qt::black);
  painter.drawImage(target, image);
}

}  // namespace korvex::ui
