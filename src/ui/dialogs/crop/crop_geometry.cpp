/*
 * Converts the crop dialog's numbers between the widget's view of a picture and the source's
 * stored pixels. FitDrawRect places a picture in an area with its shape kept, and PictureRectOf
 * shrinks that result by a pixel on each side. SourceMargins turns view margins into even source
 * margins, and ViewMargin scales a source margin back. KeptOnPicture clamps a dragged rectangle
 * onto the picture. MarginsOf and KeptRect convert between such a rectangle and its margins. Every
 * function is pure and shares no state.
 */
#include "ui/dialogs/crop/crop_geometry.h"

#include <algorithm>
#include <cmath>

namespace korvex::ui {

namespace {

// Nearest whole number, halves to the even neighbour (the default rounding mode).
int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

QRect FitDrawRect(QSize picture, const QRect& area) {
  if (picture.isEmpty() || area.isEmpty()) return {};
  const double a = static_cast<double>(picture.width()) / area.width();
  const double b = static_cast<double>(picture.height()) / area.height();
  if (a >= b) {
    // Example: a 1920 x 1080 picture in a 640 x 480 area gives a = 3 and b = 2.25, so the width is
    // taken whole and free = round((480 - 360) / 2) = 60 rows above and below.
    const int free = RoundHalfEven((area.height() - picture.height() / a) / 2);
    return area.adjusted(0, free, 0, -free);
  }
  const int free = RoundHalfEven((area.width() - picture.width() / b) / 2);
  return area.adjusted(free, 0, -free, 0);
}

QRect PictureRectOf(QSize picture, const QRect& area) {
  const QRect drawn = FitDrawRect(picture, area);
  return drawn.isEmpty() ? drawn : drawn.adjusted(1, 1, -1, -1);
}

int SourceMargin(int view, int source_side, int picture_side) {
  const double scaled = source_side == picture_side || picture_side <= 0
                            ? view
                            : static_cast<double>(source_side) / picture_side * view;
  // Integer division truncates toward zero, so an odd result drops to the even value nearer zero.
  // Example: view 11, source 1920, picture 640 gives 33, which becomes 32.
  return 2 * (RoundHalfEven(scaled) / 2);
}

CropMargins SourceMargins(const CropMargins& view, QSize source, QSize picture) {
  return {SourceMargin(view.top, source.height(), picture.height()),
          SourceMargin(view.bottom, source.height(), picture.height()),
          SourceMargin(view.left, source.width(), picture.width()),
          SourceMargin(view.right, source.width(), picture.width())};
}

int TypedSourceMargin(int typed, int source_side, int opposite_margin) {
  // Clamped at 0 so that a large opposite margin leaves no room rather than a negative limit.
  // Example: side 1080 and opposite 100 give at most 970.
  const int most = std::max(0, source_side - opposite_margin - kMinimumKept);
  const int even = 2 * (std::clamp(typed, 0, most) / 2);
  return even;
}

int ViewMargin(int source_margin, int source_side, int picture_side) {
  if (source_side <= 0 || source_side == picture_side) return source_margin;
  return RoundHalfEven(static_cast<double>(picture_side) / source_side * source_margin);
}

QRect KeptOnPicture(const QRect& dragged, const QRect& picture, bool moving) {
  QRect kept = dragged;
  if (moving) {
    // Never larger than the picture; then slid back over it.
    kept.setWidth(std::min(kept.width(), picture.width()));
    kept.setHeight(std::min(kept.height(), picture.height()));
    if (kept.left() < picture.left()) kept.moveLeft(picture.left());
    if (kept.top() < picture.top()) kept.moveTop(picture.top());
    if (kept.right() > picture.right()) kept.moveRight(picture.right());
    if (kept.bottom() > picture.bottom()) kept.moveBottom(picture.bottom());
    return kept;
  }
  kept.setLeft(std::max(kept.left(), picture.left()));
  kept.setTop(std::max(kept.top(), picture.top()));
  kept.setRight(std::min(kept.right(), picture.right()));
  kept.setBottom(std::min(kept.bottom(), picture.bottom()));
  return kept;
}

CropMargins MarginsOf(const QRect& kept, const QRect& picture) {
  // The code uses top + height rather than QRect::bottom(), which is one less, so that a rectangle
  // flush with the picture edge leaves a margin of exactly 0.
  return {std::max(0, kept.top() - picture.top()),
          std::max(0, picture.top() + picture.height() - kept.top() - kept.height()),
          std::max(0, kept.left() - picture.left()),
          std::max(0, picture.left() + picture.width() - kept.left() - kept.width())};
}

QRect KeptRect(const CropMargins& view, const QRect& picture) {
  return {picture.left() + view.left, picture.top() + view.top,
          picture.width() - view.left - view.right, picture.height() - view.top - view.bottom};
}

QSize KeptSize(QSize stored, const CropMargins& margins) {
  return {std::max(0, stored.width() - margins.left - margins.right),
          std::max(0, stored.height() - margins.top - margins.bottom)};
}

}  // namespace korvex::ui
