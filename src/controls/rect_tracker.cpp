/*
 * Implements a rectangle the user moves or resizes with the mouse or the keyboard. A left-button
 * press records the bounds and the zone under the pointer, each move goes through Drag, which
 * shifts or resizes the bounds by the pointer's change since last_, and the release clears that
 * state and fires OnChange when the bounds differ from those at the press. Keyboard steps replay
 * the same press, move and release through KeyDrag. Every change of bounds passes through
 * SetBounds and the move and resize events, which refit any carried control 5 pixels inside,
 * except while placing_tracker_ is set.
 */
#include "controls/rect_tracker.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>

namespace korvex::controls {

namespace {

constexpr int kCreatedSize = 65;
constexpr int kMinimumSize = 10;
// A carried control sits this far inside the tracker's bounds.
constexpr int kCarriedMargin = 5;
// The keyboard's small and large steps, in pixels.
constexpr int kKeyStep = 1;
constexpr int kLargeKeyStep = 10;

// Every other pixel of the frame (2, 2)-(width - 2, height - 2), each pixel once, so that the
// inverting pen never undoes itself at a corner.
QPolygon DottedFramePixels(QSize size) {
  const int left = kTrackerInset;
  const int top = kTrackerInset;
  const int right = size.width() - kTrackerInset - 1;
  const int bottom = size.height() - kTrackerInset - 1;
  QPolygon pixels;
  auto add = [&pixels](int x, int y) {
    // The parity of x + y picks a checkerboard of pixels, so the dots keep one phase all around
    // the frame and neighbouring sides meet without a double dot.
    if ((x + y) % 2 == 0) pixels << QPoint(x, y);
  };
  for (int x = left; x <= right; ++x) {
    add(x, top);
    // A frame one pixel tall would otherwise list each pixel twice, and the inverting pen would
    // draw it twice and cancel it.
    if (bottom != top) add(x, bottom);
  }
  // The side columns skip the corner rows, which the top and bottom loops have already added.
  for (int y = top + 1; y < bottom; ++y) {
    add(left, y);
    if (right != left) add(right, y);
  }
  return pixels;
}

}  // namespace

TCustomRectTracker::TCustomRectTracker(QWidget* parent) : QWidget(parent) {
  setMinimumSize(kMinimumSize, kMinimumSize);
  setMouseTracking(true);  // the cursor follows the zone under the pointer
  // Strong focus lets the tracker take the keyboard by tab and by click, so the arrow keys reach
  // keyPressEvent.
  setFocusPolicy(Qt::StrongFocus);
  resize(kCreatedSize, kCreatedSize);
}

void TCustomRectTracker::SetBounds(int left, int top, int width, int height) {
  // Both the mouse and the keyboard paths end here, so the minimum holds for every drag; a shrink
  // past it from the right or bottom edge just stops at 10 pixels.
  setGeometry(left, top, std::max(width, kMinimumSize), std::max(height, kMinimumSize));
}

// InnerRect works in the tracker's own coordinates; translating by pos() puts it in the parent's.
QRect TCustomRectTracker::TrackRect() const { return InnerRect(size()).translated(pos()); }

void TCustomRectTracker::SetAcControl(QWidget* control) {
  if (control == this) return;
  ac_control_ = control;
  // A null control still clears ac_control_ first, so the old control is no longer refitted.
  if (!control) return;
  // While set, the move and resize events that SetBounds raises leave the control alone, so it is
  // not moved while the tracker is being placed from the control's own geometry.
  placing_tracker_ = true;
  const QRect around = control->geometry().adjusted(-kCarriedMargin, -kCarriedMargin,
                                                    kCarriedMargin, kCarriedMargin);
  SetBounds(around.x(), around.y(), around.width(), around.height());
  placing_tracker_ = false;
}

void TCustomRectTracker::PlaceCarriedControl() {
  if (!ac_control_ || placing_tracker_) return;
  // The inverse of SetAcControl's margin: a tracker at (10, 10) of 85 x 85 places the control at
  // (15, 15) of 75 x 75.
  ac_control_->setGeometry(
      geometry().adjusted(kCarriedMargin, kCarriedMargin, -kCarriedMargin, -kCarriedMargin));
}

void TCustomRectTracker::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  PlaceCarriedControl();
}

void TCustomRectTracker::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceCarriedControl();
}

void TCustomRectTracker::paintEvent(QPaintEvent* /*event*/) {
  QPainter canvas(this);
  // The frame inverts what lies beneath, so it shows on any picture.
  canvas.setCompositionMode(QPainter::RasterOp_SourceOrNotDestination);
  // A width of 0 makes a cosmetic pen, one device pixel per point.
  canvas.setPen(QPen(Qt::black, 0));
  canvas.drawPoints(DottedFramePixels(size()));
  // The handles use ordinary blending, so they are solid black whatever lies beneath.
  canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (const TrackerHandle& handle : TrackerHandles(size())) {
    canvas.fillRect(handle.rect, Qt::black);
  }
  if (hasFocus()) {
    // Filled handles: the focus shows without covering the kept picture.
    for (const TrackerHandle& handle : TrackerHandles(size())) {
      // Shrinking each handle by a pixel on every side leaves a one-pixel black border around a
      // white centre.
      canvas.fillRect(handle.rect.adjusted(1, 1, -1, -1), Qt::white);
    }
  }
}

void TCustomRectTracker::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Repaints so the white-centred handles appear or vanish with the focus.
  update();
}

void TCustomRectTracker::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void TCustomRectTracker::keyPressEvent(QKeyEvent* event) {
  const bool resize = event->modifiers() & Qt::ShiftModifier;
  const int step = event->modifiers() & Qt::ControlModifier ? kLargeKeyStep : kKeyStep;
  int dx = 0;
  int dy = 0;
  switch (event->key()) {
    case Qt::Key_Left:
      dx = -step;
      break;
    case Qt::Key_Right:
      dx = step;
      break;
    case Qt::Key_Up:
      dy = -step;
      break;
    case Qt::Key_Down:
      dy = step;
      break;
    case Qt::Key_PageUp:
      dy = -kLargeKeyStep;
      break;
    case Qt::Key_PageDown:
      dy = kLargeKeyStep;
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // With Shift the bottom-right zone is dragged, so Left narrows and Up shortens the tracker while
  // its top-left corner stays.
  KeyDrag(resize ? TTrackerZone::tzBottomRight : TTrackerZone::tzMove, dx, dy);
}

void TCustomRectTracker::KeyDrag(TTrackerZone zone, int dx, int dy) {
  if (zone_ != TTrackerZone::tzNone) return;  // a mouse drag is under way
  // The replayed drag starts at the centre in the tracker's own coordinates; a 65 x 65 tracker
  // stepped right by 10 reports a press at (32, 32) and a move and release at (42, 32).
  const QPoint start = rect().center();
  const QPoint end = start + QPoint(dx, dy);
  // The same state mousePressEvent sets, so Drag treats the step as a pointer move.
  press_bounds_ = geometry();
  last_ = start;
  zone_ = zone;
  if (OnMouseDown) OnMouseDown(this, Qt::LeftButton, Qt::NoModifier, start.x(), start.y());
  Drag(end);
  if (OnMouseMove) OnMouseMove(this, Qt::LeftButton, Qt::NoModifier, end.x(), end.y());
  // Copied out before the reset, which clears press_bounds_ as a release does.
  const QRect before = *press_bounds_;
  last_ = QPoint(-1, -1);
  zone_ = TTrackerZone::tzNone;
  press_bounds_.reset();
  if (OnMouseUp) OnMouseUp(this, Qt::LeftButton, Qt::NoModifier, end.x(), end.y());
  // A step that changes nothing, such as shrinking a 10-pixel width, fires no OnChange.
  if (before != geometry() && OnChange) OnChange(this, TrackRect());
}

void TCustomRectTracker::mousePressEvent(QMouseEvent* event) {
  const QPoint pointer = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    press_bounds_ = geometry();
    last_ = pointer;
    // Only the left button starts a drag; other buttons still reach OnMouseDown and leave zone_ as
    // it was.
    zone_ = TrackerZoneAt(size(), pointer);
  }
  if (OnMouseDown) {
    OnMouseDown(this, event->button(), event->modifiers(), pointer.x(), pointer.y());
  }
}

void TCustomRectTracker::Drag(QPoint pointer) {
  // last_ is in the tracker's own coordinates; moving the tracker shifts the pointer's local
  // position by the opposite amount, so zones that move the origin keep last_ as it is.
  const int dx = pointer.x() - last_.x();
  const int dy = pointer.y() - last_.y();
  int left = x();
  int top = y();
  int w = width();
  int h = height();
  // An inward move of the left or top edge stops at the minimum size, leaving the opposite
  // edge where it is. The tracker then moves under the pointer, so the last point stays.
  auto move_left_edge = [&] {
    // Dragging the left edge of a 30-pixel-wide tracker right by 25 moves it only 20, leaving a
    // width of 10; outward moves are not limited.
    const int step = std::min(dx, w - kMinimumSize);
    left += step;
    w -= step;
  };
  auto move_top_edge = [&] {
    const int step = std::min(dy, h - kMinimumSize);
    top += step;
    h -= step;
  };
  switch (zone_) {
    case TTrackerZone::tzLeft:
      move_left_edge();
      break;
    case TTrackerZone::tzRight:
      // The right edge does not move the origin, so the pointer's new local x becomes the
      // reference for the next move.
      w += dx;
      last_.setX(pointer.x());
      break;
    case TTrackerZone::tzTop:
      move_top_edge();
      break;
    case TTrackerZone::tzBottom:
      h += dy;
      last_.setY(pointer.y());
      break;
    case TTrackerZone::tzTopLeft:
      move_left_edge();
      move_top_edge();
      break;
    case TTrackerZone::tzTopRight:
      w += dx;
      move_top_edge();
      last_.setX(pointer.x());
      break;
    case TTrackerZone::tzBottomLeft:
      move_left_edge();
      h += dy;
      last_.setY(pointer.y());
      break;
    case TTrackerZone::tzBottomRight:
      w += dx;
      h += dy;
      last_ = pointer;
      break;
    case TTrackerZone::tzMove:
      left += dx;
      top += dy;
      break;
    case TTrackerZone::tzNone:
      // A move with no drag under way leaves the bounds untouched.
      return;
  }
  SetBounds(left, top, w, h);
}

void TCustomRectTracker::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pointer = event->position().toPoint();
  // Remembered so the pointer, given in the coordinates from before Drag moved the tracker, can be
  // restated in the new ones.
  const QPoint origin_before = pos();
  Drag(pointer);
  // The zone under the pointer as the tracker lies now.
  setCursor(ZoneCursor(TrackerZoneAt(size(), pointer + origin_before - pos())));
  if (OnMouseMove) {
    OnMouseMove(this, event->buttons(), event->modifiers(), pointer.x(), pointer.y());
  }
}

void TCustomRectTracker::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pointer = event->position().toPoint();
  const bool left_button = event->button() == Qt::LeftButton;
  std::optional<QRect> press_bounds;
  if (left_button) {
    last_ = QPoint(-1, -1);
    zone_ = TTrackerZone::tzNone;
    // The swap takes the press bounds and empties the member at once; a release of another button
    // leaves press_bounds empty, so it fires no OnChange.
    press_bounds.swap(press_bounds_);
  }
  if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), pointer.x(), pointer.y());
  if (press_bounds && *press_bounds != geometry() && OnChange) OnChange(this, TrackRect());
}

}  // namespace korvex::controls
