// The player's picture on screen: a widget that is the player's VideoSurface. The playback
// thread hands over whole pictures of the widget's size; the widget keeps only the newest one
// and paints it on the GUI thread, black where there is none.
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>

#include "engine/player/video_surface.h"

namespace korvex::ui {

class VideoWidget : public QWidget, public engine::VideoSurface {
 public:
  explicit VideoWidget(QWidget* parent = nullptr);

  // The widget's size in device pixels (the device pixel ratio included); any thread.
  engine::SurfaceSize Size() const override;
  // From the playback thread: replaces the picture waiting to be painted, if any.
  void Present(std::shared_ptr<const engine::SurfacePicture> picture) override;
  // Any thread: paints black until the next Present.
  void Clear() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void StoreSize();
  // Replaces the mailbox's picture and asks the GUI thread for one repaint.
  void Deliver(std::shared_ptr<const engine::SurfacePicture> picture);

  std::atomic<engine::SurfaceSize> size_;  // written by the GUI thread, read by any

  std::mutex mailbox_mutex_;  // guards picture_
  std::shared_ptr<const engine::SurfacePicture> picture_;
  // Set while a repaint request is on its way to the GUI thread, so that a GUI thread that
  // falls behind gets one request, not one per picture.
  std::atomic<bool> repaint_posted_{false};
};

}  // namespace korvex::ui
