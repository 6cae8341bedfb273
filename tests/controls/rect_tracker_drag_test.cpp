// Moving and resizing the tracker with the left button, as the user does it.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "controls/rect_tracker.h"
#include "test_window.h"

namespace korvex::controls {
namespace {

// Formats bounds as "(x, y, w x h)", so a failed comparison prints readable rectangles.
std::string Text(const QRect& r) {
  return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " +
         std::to_string(r.width()) + " x " + std::to_string(r.height()) + ")";
}

class RectTrackerDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(400, 400);
    // The window owns the tracker and deletes it; the tracker starts at (100, 100).
    tracker_ = new TRectTracker(&window_);
    tracker_->move(100, 100);
    ASSERT_TRUE(ShowAndWait(window_));
  }

  // The pointer, in the window's coordinates, over the tracker wherever it now lies.
  QPoint OnTracker(QPoint in_window) const { return in_window - tracker_->pos(); }

  // Presses at `grab` (tracker coordinates), moves the pointer by `delta` in `steps` moves
  // and releases it there. QTest takes a point of (0, 0) for the widget's centre, so no
  // grab may keep the pointer there.
  void Drag(QPoint grab, QPoint delta, int steps = 5, Qt::MouseButton button = Qt::LeftButton) {
    // start is the grab point in window coordinates. Each move converts a point on the way to
    // start + delta back into tracker coordinates, because the tracker itself moves during the
    // drag. For delta (15, 10) in 5 steps, the i-th move is i fifths of the way.
    const QPoint start = tracker_->pos() + grab;
    QTest::mousePress(tracker_, button, {}, grab);
    for (int i = 1; i <= steps; ++i) {
      QTest::mouseMove(tracker_, OnTracker(start + delta * i / steps));
    }
    QTest::mouseRelease(tracker_, button, {}, OnTracker(start + delta));
  }

  QWidget window_;
  TRectTracker* tracker_ = nullptr;
};

// Each case resets the bounds, drags from a grab point, and checks both the final bounds and that
// no zone stays active. Grabs near a corner resize two edges, grabs near a side's middle resize
// one, and grabs inside move the tracker. "nowhere" grabs the left border at (1, 20), above the
// side handle, and changes nothing. Inward drags stop at 10 pixels with the opposite edge fixed:
// the left edge dragged in by 100 stops at 155, so the right edge stays at 165.
TEST_F(RectTrackerDragTest, HandlesResizeAndTheMiddleMoves) {
  struct Case {
    const char* what;
    QPoint grab;
    QPoint delta;
    QRect bounds;
  };
  // From (100, 100, 65 x 65); the side handles start at 30.
  const Case cases[] = {
      {"move", {20, 20}, {15, 10}, {115, 110, 65, 65}},
      {"left outwards", {1, 31}, {-20, 0}, {80, 100, 85, 65}},
      // Inwards the left edge stops at the minimum width; the right edge stays at 165.
      {"left inwards", {1, 31}, {100, 0}, {155, 100, 10, 65}},
      {"right outwards", {63, 31}, {20, 5}, {100, 100, 85, 65}},
      {"right inwards", {63, 31}, {-100, 0}, {100, 100, 10, 65}},
      {"top outwards", {31, 1}, {0, -15}, {100, 85, 65, 80}},
      {"top inwards", {31, 1}, {0, 100}, {100, 155, 65, 10}},
      {"bottom outwards", {31, 63}, {0, 12}, {100, 100, 65, 77}},
      {"bottom inwards", {31, 63}, {3, -70}, {100, 100, 65, 10}},
      {"top-left", {3, 3}, {-10, -10}, {90, 90, 75, 75}},
      {"top-left inwards", {3, 3}, {100, 100}, {155, 155, 10, 10}},
      {"top-right", {62, 2}, {10, -10}, {100, 90, 75, 75}},
      {"top-right inwards", {62, 2}, {-100, 100}, {100, 155, 10, 10}},
      {"bottom-left", {2, 62}, {-10, 10}, {90, 100, 75, 75}},
      {"bottom-left inwards", {2, 62}, {100, -100}, {155, 100, 10, 10}},
      {"bottom-right", {62, 62}, {10, 10}, {100, 100, 75, 75}},
      {"nowhere", {1, 20}, {30, 30}, {100, 100, 65, 65}},
  };
  for (const Case& c : cases) {
    // Resetting makes every case start from the same bounds, whatever the previous drag left.
    tracker_->SetBounds(100, 100, 65, 65);
    Drag(c.grab, c.delta);
    EXPECT_EQ(Text(tracker_->geometry()), Text(c.bounds)) << c.what;
    EXPECT_EQ(tracker_->TrackerZone(), TTrackerZone::tzNone) << c.what;
  }
}

// The left edge is dragged 80 pixels in, past the minimum width, and then back. The edge stays at
// 155 until the pointer crosses it again.
TEST_F(RectTrackerDragTest, AShrunkLeftEdgeFollowsThePointerBackOnlyOnceItReturns) {
  // The grab at (1, 31) of a tracker at (100, 100) puts start at (101, 131).
  const QPoint start = tracker_->pos() + QPoint(1, 31);
  QTest::mousePress(tracker_, Qt::LeftButton, {}, QPoint(1, 31));
  QTest::mouseMove(tracker_, OnTracker(start + QPoint(80, 0)));
  // The pointer is at x 181, yet the width holds at 10 with the right edge at 165.
  EXPECT_EQ(tracker_->geometry(), QRect(155, 100, 10, 65));
  // Dragging back grows the tracker as soon as the pointer is left of where it holds the edge.
  QTest::mouseMove(tracker_, OnTracker(start + QPoint(50, 0)));
  // The pointer is at x 151, and the grab offset of 1 puts the edge at 150, so the width is 165 -
  // 150 = 15.
  EXPECT_EQ(tracker_->geometry(), QRect(150, 100, 15, 65));
  QTest::mouseMove(tracker_, OnTracker(start + QPoint(-30, 0)));
  // The pointer is at x 71, so the edge is at 70 and the width 95; past the first left edge the
  // tracker grows.
  EXPECT_EQ(tracker_->geometry(), QRect(70, 100, 95, 65));
  QTest::mouseRelease(tracker_, Qt::LeftButton, {}, OnTracker(start + QPoint(-30, 0)));
}

TEST_F(RectTrackerDragTest, OnChangeFollowsOnlyADragThatChangedTheBounds) {
  std::vector<std::string> changes;
  // The handler checks that sender is this tracker and records each reported rectangle.
  tracker_->OnChange = [&changes, this](TCustomRectTracker* sender, const QRect& rect) {
    EXPECT_EQ(sender, tracker_);
    changes.push_back(Text(rect));
  };

  Drag({20, 20}, {15, 10});
  // The drag leaves geometry (115, 110, 65 x 65). OnChange receives it inset by 2 on every side:
  // (117, 112, 61 x 61).
  ASSERT_EQ(changes, std::vector<std::string>{Text({117, 112, 61, 61})});

  // Out and back to where it began.
  const QPoint start = tracker_->pos() + QPoint(63, 31);
  // The right edge goes out 25 pixels and back to its start, so the bounds end as they began and
  // no change is reported.
  QTest::mousePress(tracker_, Qt::LeftButton, {}, QPoint(63, 31));
  QTest::mouseMove(tracker_, OnTracker(start + QPoint(25, 0)));
  QTest::mouseMove(tracker_, OnTracker(start));
  QTest::mouseRelease(tracker_, Qt::LeftButton, {}, OnTracker(start));
  EXPECT_EQ(tracker_->geometry(), QRect(115, 110, 65, 65));

  // A click without movement reports nothing either.
  QTest::mouseClick(tracker_, Qt::LeftButton, {}, QPoint(20, 20));
  Drag({20, 20}, {30, 30}, 5, Qt::RightButton);  // only the left button drags
  EXPECT_EQ(tracker_->geometry(), QRect(115, 110, 65, 65));
  // Only the first drag, which changed the bounds, was reported.
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(RectTrackerDragTest, MouseEventsFireAfterTheTrackersOwnHandling) {
  std::vector<std::string> log;
  tracker_->OnMouseDown = [&](QWidget*, Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                              int y) {
    // Each handler logs the tracker's state at the moment it runs, which shows whether the
    // tracker's own handling came first.
    log.push_back("down " + std::to_string(button) + " at " + std::to_string(x) + ", " +
                  std::to_string(y) + " zone " +
                  std::to_string(static_cast<int>(tracker_->TrackerZone())));
  };
  tracker_->OnMouseMove = [&](QWidget*, Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x,
                              int) {
    log.push_back("move " + std::to_string(buttons.toInt()) + " x " + std::to_string(x) +
                  " bounds " + Text(tracker_->geometry()));
  };
  tracker_->OnMouseUp = [&](QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    log.push_back("up zone " + std::to_string(static_cast<int>(tracker_->TrackerZone())));
  };
  tracker_->OnChange = [&](TCustomRectTracker*, const QRect&) { log.push_back("change"); };

  // A one-step drag of 6 pixels right is followed by a right click. Qt's button codes are 1 for
  // left and 2 for right.
  Drag({20, 20}, {6, 0}, 1);
  QTest::mouseClick(tracker_, Qt::RightButton, {}, QPoint(30, 30));

  // The move handler already sees the bounds shifted to 106. The up handler sees zone 0, so the
  // zone was cleared before it ran. OnChange follows OnMouseUp. The right click logs a press and a
  // release but no change.
  const std::vector<std::string> expected = {
      "down 1 at 20, 20 zone 9",                 // the zone is known to the handler
      "move 1 x 26 bounds (106, 100, 65 x 65)",  // the tracker has moved already
      "up zone 0",
      "change",
      "down 2 at 30, 30 zone 0",
      "up zone 0",
  };
  EXPECT_EQ(log, expected);
}

// Plain arrows move by 1; Ctrl with an arrow and PageUp or PageDown move by 10. Shift with an
// arrow resizes at the bottom-right corner, and Home does nothing. A key that changes the bounds
// is told as a drag: down, move, up, then change.
TEST_F(RectTrackerDragTest, KeysMoveOrResizeItAsADragDoes) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QRect bounds;
  };
  // Each from (100, 100, 65 x 65).
  const Case cases[] = {
      {Qt::Key_Left, Qt::NoModifier, {99, 100, 65, 65}},
      {Qt::Key_Down, Qt::NoModifier, {100, 101, 65, 65}},
      {Qt::Key_Right, Qt::ControlModifier, {110, 100, 65, 65}},
      {Qt::Key_PageUp, Qt::NoModifier, {100, 90, 65, 65}},
      {Qt::Key_PageDown, Qt::NoModifier, {100, 110, 65, 65}},
      {Qt::Key_Right, Qt::ShiftModifier, {100, 100, 66, 65}},
      {Qt::Key_Up, Qt::ShiftModifier, {100, 100, 65, 64}},
      {Qt::Key_Home, Qt::NoModifier, {100, 100, 65, 65}},
  };
  tracker_->setFocus();
  for (const Case& c : cases) {
    tracker_->SetBounds(100, 100, 65, 65);
    // The log lives in the loop body, so the handlers are replaced every round. Otherwise they
    // would keep references to a previous round's log that no longer exists.
    std::vector<std::string> log;
    tracker_->OnMouseDown = [&](QWidget*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
      log.push_back("down " + std::to_string(button) + " zone " +
                    std::to_string(static_cast<int>(tracker_->TrackerZone())));
    };
    tracker_->OnMouseMove = [&](QWidget*, Qt::MouseButtons, Qt::KeyboardModifiers, int, int) {
      log.push_back("move " + Text(tracker_->geometry()));
    };
    tracker_->OnMouseUp = [&](QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
      log.push_back("up zone " + std::to_string(static_cast<int>(tracker_->TrackerZone())));
    };
    tracker_->OnChange = [&](TCustomRectTracker*, const QRect& rect) {
      log.push_back("change " + Text(rect));
    };
    QTest::keyClick(tracker_, c.key, c.modifiers);
    SCOPED_TRACE("key " + std::to_string(c.key));
    EXPECT_EQ(tracker_->geometry(), c.bounds) << Text(tracker_->geometry());
    // Home leaves the bounds unchanged and must fire no handler at all.
    if (c.bounds == QRect(100, 100, 65, 65)) {
      EXPECT_TRUE(log.empty());
      continue;
    }
    // Only Shift turns a key into a resize; Ctrl still moves.
    const bool resize = c.modifiers & Qt::ShiftModifier;
    const std::vector<std::string> expected = {
        "down 1 zone " + std::to_string(static_cast<int>(resize ? TTrackerZone::tzBottomRight
                                                                : TTrackerZone::tzMove)),
        "move " + Text(c.bounds), "up zone 0", "change " + Text(c.bounds.adjusted(2, 2, -2, -2))};
    EXPECT_EQ(log, expected);
  }
}

// A sibling takes the focus first, so the first snapshot shows the tracker unfocused. Pixel (2, 2)
// inside a handle turns from black to white with focus, while the corner pixel (0, 0) stays black.
TEST_F(RectTrackerDragTest, TheFocusedTrackerFillsItsHandles) {
  QWidget other(&window_);
  other.setFocusPolicy(Qt::StrongFocus);
  other.setGeometry(0, 0, 20, 20);
  other.show();
  other.setFocus();
  const QImage unfocused = Snapshot(*tracker_);
  tracker_->setFocus();
  const QImage focused = Snapshot(*tracker_);
  EXPECT_EQ(ColourAt(unfocused, {2, 2}), Hex(Qt::black));
  EXPECT_EQ(ColourAt(focused, {2, 2}), Hex(Qt::white));
  EXPECT_EQ(ColourAt(focused, {0, 0}), Hex(Qt::black));
}

}  // namespace
}  // namespace korvex::controls
