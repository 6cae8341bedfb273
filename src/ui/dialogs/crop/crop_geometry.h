// The arithmetic of the crop dialog: where a picture goes in an image area, how margins in view
// pixels become margins in source pixels, and how the crop rectangle is kept on the picture
// while the user drags it. No widgets: the dialog feeds it numbers.
#pragma once

#include <QRect>
#include <QSize>

namespace korvex::ui {

// Margins cut off the four sides of a picture.
struct CropMargins {
  int top = 0;
  int bottom = 0;
  int left = 0;
  int right = 0;
  bool operator==(const CropMargins&) const = default;
};

// Where a picture of `picture` size (its shown shape) is drawn in `area` with its shape kept:
// with a = picture width / area width and b = picture height / area height, the picture takes
// the area's whole width when a >= b, leaving round((area height - picture height / a) / 2)
// rows free above and below; otherwise the whole height, with the columns free left and right
// worked out alike. Rounding is to the nearest whole number, halves to even. Empty when either
// size is empty.
QRect FitDrawRect(QSize picture, const QRect& area);

// The rectangle the dialog works with: the drawn one shrunk by one pixel on each side.
QRect PictureRectOf(QSize picture, const QRect& area);

// A margin of `view` pixels on a picture side drawn `picture_side` pixels long, in the source's
// pixels of a side `source_side` long: the scaled value rounded (halves to even) and made even
// toward zero. Unscaled where both sides are equal (a source without video has both 0).
int SourceMargin(int view, int source_side, int picture_side);
CropMargins SourceMargins(const CropMargins& view, QSize source, QSize picture);

// A margin typed in source pixels, as the dialog takes it: negative becomes 0, odd is made even
// toward zero, and at most so much that `kMinimumKept` pixels of the side stay between it and
// the opposite margin.
inline constexpr int kMinimumKept = 10;
int TypedSourceMargin(int typed, int source_side, int opposite_margin);

// The view margin that shows a source margin: the source margin scaled to the picture, rounded.
int ViewMargin(int source_margin, int source_side, int picture_side);

// The rectangle a drag left, corrected so that it lies on the picture. Moving (a drag of the
// rectangle's middle) keeps its size and slides it back inside; resizing stops each dragged
// edge at the picture's edge while the others stay where they are.
QRect KeptOnPicture(const QRect& dragged, const QRect& picture, bool moving);

// The margins a rectangle leaves on the picture; a negative margin counts as 0.
CropMargins MarginsOf(const QRect& kept, const QRect& picture);

// The rectangle that margins leave on the picture.
QRect KeptRect(const CropMargins& view, const QRect& picture);

// The size a picture of `stored` pixels keeps after the margins; sides never below 0.
QSize KeptSize(QSize stored, const CropMargins& margins);

}  // namespace korvex::ui
