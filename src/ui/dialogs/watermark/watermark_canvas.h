// The watermark editor's layered canvas (ImgView): the current video frame fitted into the
// view with its aspect kept, a 13 x 13 checkerboard where the frame does not reach, one layer
// per watermark over it, and a selection frame with a centre handle that follows the chosen
// layer and lets the user drag it. Scene coordinates are pixels of the source frame, so the
// places of the layers are the places the conversion draws the marks at.
#pragma once

#include <QGraphicsItem>
#include <QGraphicsView>
#include <QImage>
#include <functional>

class QGraphicsPixmapItem;
class QGraphicsScene;

namespace korvex::ui {

// One watermark's picture on the canvas: per-pixel alpha, a master opacity 0..255 and a
// top-left corner in frame pixels (real numbers).
class WatermarkLayer : public QGraphicsItem {
 public:
  explicit WatermarkLayer(const QImage& picture);

  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  int MasterOpacity() const { return master_opacity_; }
  void SetMasterOpacity(int value);
  QRectF Location() const { return QRectF(pos(), QSizeF(picture_.size())); }

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  QImage picture_;
  int master_opacity_ = 255;
};

class WatermarkCanvas : public QGraphicsView {
 public:
  static constexpr int kCheckerSquare = 13;

  explicit WatermarkCanvas(QWidget* parent = nullptr);
  ~WatermarkCanvas() override;

  // The frame's size in pixels: the scene's extent, which is fitted into the view.
  void SetFrameSize(int width, int height);
  QSize FrameSize() const;
  // How many times as wide as high each frame pixel shows (the source's sample aspect), so
  // that an anamorphic frame looks as it plays; 1 for square pixels.
  void SetPixelShape(double shape);
  // The current video frame behind the layers; its size becomes the frame size.
  void SetBackground(const QImage& frame);
  const QImage& Background() const { return background_; }

  // A new layer on top of all others at `top_left`; the canvas owns it.
  WatermarkLayer* AddLayer(const QImage& picture, QPointF top_left, int opacity);
  // Frees the layer; the selection frame leaves it first.
  void RemoveLayer(WatermarkLayer* layer);
  // The drawing order, bottom first.
  std::vector<WatermarkLayer*> Layers() const;
  // Swaps the drawing places of two layers.
  void SwapOrder(WatermarkLayer* a, WatermarkLayer* b);
  void MoveLayer(WatermarkLayer* layer, QPointF top_left);

  // The layer the selection frame follows, or none.
  WatermarkLayer* Selected() const { return selected_; }
  void Select(WatermarkLayer* layer);

  // A point of the view (viewport pixels) in frame pixels.
  QPointF ViewToFrame(QPoint point) const;
  // The centre of the visible part of the view, in frame pixels.
  QPointF VisibleCentre() const;

  // The frame with the visible layers as the canvas composes them, at the frame's own size and
  // without the selection frame.
  QImage RenderFrame() const;

  // A press on a layer (the topmost visible one under the pointer, or the selected one being
  // grabbed); a drag that moved the selected layer.
  std::function<void(WatermarkLayer*)> OnLayerPressed;
  std::function<void(WatermarkLayer*)> OnLayerMoved;

 protected:
  void drawBackground(QPainter* painter, const QRectF& rect) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  class SelectionFrame;

  void Fit();
  WatermarkLayer* LayerAt(QPoint view_point) const;
  void FollowSelection();

  QGraphicsScene* scene_;
  QGraphicsPixmapItem* background_item_;
  SelectionFrame* frame_item_;
  QImage background_;
  double pixel_shape_ = 1.0;
  WatermarkLayer* selected_ = nullptr;
  std::vector<WatermarkLayer*> layers_;  // bottom first
  bool dragging_ = false;
  QPointF grab_offset_;  // from the layer's top-left corner to the pointer, frame pixels
};

}  // namespace korvex::ui
