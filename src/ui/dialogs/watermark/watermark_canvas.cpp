/*
 * Shows the watermark editor's frame as a QGraphicsView whose scene rect is the frame size. A
 * background pixmap lies at the bottom, picture layers are stacked by a z-value equal to their
 * index in layers_, and a selection frame lies on top. Fit scales the scene into the viewport,
 * stretching x by the pixel shape. A left press picks the topmost visible layer under the pointer,
 * or the selected one, and selects it. Dragging then moves that layer with its centre kept on the
 * frame, calling OnLayerPressed and OnLayerMoved. RenderFrame draws everything but the selection
 * frame into an image of the frame's size.
 */
#include "ui/dialogs/watermark/watermark_canvas.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace korvex::ui {

namespace {

const QColor kCheckerWhite(255, 255, 255);
const QColor kCheckerGrey(176, 176, 176);
const QColor kFrameColour(0, 0, 0);
const QColor kHandleColour(255, 255, 255);
constexpr int kHandleSize = 8;  // view pixels
// Layers stack from 0 upwards; the background lies below them, the selection frame above.
constexpr qreal kBackgroundZ = -1;
constexpr qreal kSelectionZ = 1e9;

}  // namespace

WatermarkLayer::WatermarkLayer(const QImage& picture) { SetPicture(picture); }

void WatermarkLayer::SetPicture(const QImage& picture) {
  // prepareGeometryChange must precede the size change so the scene drops the old bounds before
  // boundingRect reports the new picture size.
  prepareGeometryChange();
  picture_ = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  update();
}

void WatermarkLayer::SetMasterOpacity(int value) {
  // Values are clamped to 0..255 and mapped to item opacity; for example, 128 gives about 0.502.
  master_opacity_ = std::clamp(value, 0, 255);
  setOpacity(master_opacity_ / 255.0);
}

QRectF WatermarkLayer::boundingRect() const { return QRectF(QPointF(0, 0), picture_.size()); }

void WatermarkLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(QPointF(0, 0), picture_);
}

// The frame around the selected layer, drawn in view pixels whatever the scale: a dashed
// outline and a square handle at the centre.
class WatermarkCanvas::SelectionFrame : public QGraphicsItem {
 public:
  void Follow(const QRectF& location) {
    prepareGeometryChange();
    location_ = location;
    update();
  }
  QRectF boundingRect() const override {
    // Room for the handle and the pen at any scale down to a tenth.
    const qreal margin = kHandleSize * 10;
    return QRectF(location_).adjusted(-margin, -margin, margin, margin);
  }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
    // The frame is drawn without the item transform: the location is mapped to view pixels, so the
    // pen stays 1 pixel and the handle 8 pixels at any zoom.
    const QTransform to_view = painter->worldTransform();
    painter->save();
    painter->resetTransform();
    const QRectF outline = to_view.mapRect(location_);
    QPen pen(kFrameColour, 1, Qt::DashLine);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(outline);
    const QPointF centre = outline.center();
    const QRectF handle(centre.x() - kHandleSize / 2.0, centre.y() - kHandleSize / 2.0, kHandleSize,
                        kHandleSize);
    painter->setPen(QPen(kFrameColour, 1));
    painter->setBrush(kHandleColour);
    painter->drawRect(handle);
    painter->restore();
  }

 private:
  QRectF location_;
};

WatermarkCanvas::WatermarkCanvas(QWidget* parent)
    : QGraphicsView(parent),
      scene_(new QGraphicsScene(this)),
      background_item_(new QGraphicsPixmapItem()),
      frame_item_(new SelectionFrame()) {
  setScene(scene_);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAlignment(Qt::AlignCenter);
  setFrameShape(QFrame::NoFrame);
  setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
  background_item_->setTransformationMode(Qt::SmoothTransformation);
  background_item_->setZValue(kBackgroundZ);
  scene_->addItem(background_item_);
  frame_item_->setZValue(kSelectionZ);
  frame_item_->setVisible(false);
  scene_->addItem(frame_item_);
  // Gives the scene a non-empty rect before any background arrives, so Fit has something to scale.
  SetFrameSize(1, 1);
}

WatermarkCanvas::~WatermarkCanvas() = default;

void WatermarkCanvas::SetFrameSize(int width, int height) {
  // Sizes below 1 are raised to 1, so the scene rect is never empty.
  scene_->setSceneRect(0, 0, std::max(width, 1), std::max(height, 1));
  Fit();
}

QSize WatermarkCanvas::FrameSize() const { return scene_->sceneRect().size().toSize(); }

void WatermarkCanvas::SetBackground(const QImage& frame) {
  background_ = frame;
  background_item_->setPixmap(QPixmap::fromImage(frame));
  // A null frame keeps the previous frame size. The scene is resized and refitted only when the
  // size actually changes.
  if (!frame.isNull() && frame.size() != FrameSize()) SetFrameSize(frame.width(), frame.height());
}

WatermarkLayer* WatermarkCanvas::AddLayer(const QImage& picture, QPointF top_left, int opacity) {
  auto* layer = new WatermarkLayer(picture);
  layer->setPos(top_left);
  layer->SetMasterOpacity(opacity);
  // The new layer's z equals its index, so it lands above every existing layer.
  layer->setZValue(static_cast<qreal>(layers_.size()));
  scene_->addItem(layer);
  layers_.push_back(layer);
  return layer;
}

void WatermarkCanvas::RemoveLayer(WatermarkLayer* layer) {
  // Deselecting first keeps the frame item from following a layer that is about to be deleted.
  if (layer == selected_) Select(nullptr);
  const auto at = std::find(layers_.begin(), layers_.end(), layer);
  if (at == layers_.end()) return;
  layers_.erase(at);
  scene_->removeItem(layer);
  delete layer;
  // Renumbers z to 0..n-1 so it matches the vector order again after the gap.
  for (size_t i = 0; i < layers_.size(); ++i) layers_[i]->setZValue(static_cast<qreal>(i));
}

std::vector<WatermarkLayer*> WatermarkCanvas::Layers() const { return layers_; }

void WatermarkCanvas::SwapOrder(WatermarkLayer* a, WatermarkLayer* b) {
  const auto first = std::find(layers_.begin(), layers_.end(), a);
  const auto second = std::find(layers_.begin(), layers_.end(), b);
  if (first == layers_.end() || second == layers_.end()) return;
  // Both the vector positions and the z-values are swapped, so LayerAt's top-first search agrees
  // with the drawing order.
  std::iter_swap(first, second);
  const qreal z = a->zValue();
  a->setZValue(b->zValue());
  b->setZValue(z);
}

void WatermarkCanvas::MoveLayer(WatermarkLayer* layer, QPointF top_left) {
  layer->setPos(top_left);
  if (layer == selected_) FollowSelection();
}

void WatermarkCanvas::Select(WatermarkLayer* layer) {
  selected_ = layer;
  // Any selection change, including to nullptr, ends a drag in progress.
  dragging_ = false;
  FollowSelection();
}

void WatermarkCanvas::FollowSelection() {
  frame_item_->setVisible(selected_ != nullptr);
  if (selected_ != nullptr) frame_item_->Follow(selected_->Location());
}

QPointF WatermarkCanvas::ViewToFrame(QPoint point) const { return mapToScene(point); }

QPointF WatermarkCanvas::VisibleCentre() const {
  // The visible area is clipped to the frame, so a new layer centred here lands on the frame even
  // when the view shows margins around it.
  const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
  return visible.intersected(scene_->sceneRect()).center();
}

QImage WatermarkCanvas::RenderFrame() const {
  const QSize size = FrameSize();
  QImage image(size, QImage::Format_RGB32);
  // Parts of the frame left uncovered by the background come out black.
  image.fill(Qt::black);
  const bool frame_shown = frame_item_->isVisible();
  // The selection frame is hidden while rendering and its prior visibility restored afterwards, so
  // the output never contains it.
  frame_item_->setVisible(false);
  {
    QPainter painter(&image);
    scene_->render(&painter, QRectF(QPointF(0, 0), size), scene_->sceneRect());
  }
  frame_item_->setVisible(frame_shown);
  return image;
}

void WatermarkCanvas::drawBackground(QPainter* painter, const QRectF&) {
  // The squares are view pixels, counted from the view's top-left corner.
  painter->save();
  painter->resetTransform();
  const QRect area = viewport()->rect();
  for (int row = 0; row * kCheckerSquare < area.height(); ++row) {
    for (int column = 0; column * kCheckerSquare < area.width(); ++column) {
      // A square is grey when its row and column have the same parity, so the top-left square is
      // grey.
      const bool grey = (row % 2) == (column % 2);
      painter->fillRect(column * kCheckerSquare, row * kCheckerSquare, kCheckerSquare,
                        kCheckerSquare, grey ? kCheckerGrey : kCheckerWhite);
    }
  }
  painter->restore();
}

void WatermarkCanvas::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  Fit();
}

void WatermarkCanvas::SetPixelShape(double shape) {
  // Zero or negative shapes fall back to 1.0, keeping the x scale positive.
  pixel_shape_ = shape > 0 ? shape : 1.0;
  Fit();
}

void WatermarkCanvas::Fit() {
  const QRectF frame = scene_->sceneRect();
  const QSize view = viewport()->size();
  if (frame.isEmpty() || view.isEmpty()) return;
  // For example, a 720x576 frame in an 800x450 view with shape 1.25 gives min(800/900, 450/576) =
  // 0.781. That is 0.977 across and 0.781 down.
  const double scale =
      std::min(view.width() / (frame.width() * pixel_shape_), view.height() / frame.height());
  setTransform(QTransform::fromScale(scale * pixel_shape_, scale));
  centerOn(frame.center());
}

WatermarkLayer* WatermarkCanvas::LayerAt(QPoint view_point) const {
  const QPointF at = mapToScene(view_point);
  // The last entry in layers_ has the highest z, so iterating in reverse returns the topmost hit.
  for (auto layer = layers_.rbegin(); layer != layers_.rend(); ++layer) {
    if ((*layer)->isVisible() && (*layer)->Location().contains(at)) return *layer;
  }
  return nullptr;
}

void WatermarkCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  WatermarkLayer* layer = LayerAt(at);
  // The selected layer can be grabbed inside its frame even while it is hidden or covered.
  if (selected_ != nullptr && selected_->Location().contains(ViewToFrame(at))) layer = selected_;
  if (layer != nullptr) {
    Select(layer);
    if (OnLayerPressed) OnLayerPressed(layer);
    dragging_ = true;
    // The pointer's offset inside the layer is kept, so the layer does not jump to put its corner
    // under the pointer.
    grab_offset_ = ViewToFrame(at) - layer->pos();
  }
}

void WatermarkCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || selected_ == nullptr || !(event->buttons() & Qt::LeftButton)) return;
  // The mark's centre stays on the frame: a mark dragged wholly off it would vanish from the
  // output without a trace.
  const QRectF frame = scene_->sceneRect();
  const QSizeF half = selected_->Location().size() / 2;
  // For example, with a 720-wide frame and a 100x50 layer, a centre at x 760 is clamped to 720.
  // The layer's left edge then goes to 670, so half of it still shows.
  QPointF centre = ViewToFrame(event->position().toPoint()) - grab_offset_ +
                   QPointF(half.width(), half.height());
  centre.setX(std::clamp(centre.x(), frame.left(), frame.right()));
  centre.setY(std::clamp(centre.y(), frame.top(), frame.bottom()));
  MoveLayer(selected_, centre - QPointF(half.width(), half.height()));
  if (OnLayerMoved) OnLayerMoved(selected_);
}

void WatermarkCanvas::mouseReleaseEvent(QMouseEvent* event) {
  // The drag ends only on a left-button release; other buttons leave it running.
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

}  // namespace korvex::ui
