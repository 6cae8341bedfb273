// Where a picture goes in a preview of another shape: as large as it fits with its shape kept,
// centred, with bands of the background above and below or left and right.
#pragma once

#include <QRect>
#include <QSize>

namespace korvex::ui {

// With w = picture width / canvas width and h = picture height / canvas height: when w >= h
// the picture takes the canvas's whole width and the bands above and below are
// (canvas height - picture height / w) / 2 each; otherwise it takes the whole height and the
// bands left and right are (canvas width - picture width / h) / 2 each. Bands are rounded to
// the nearest pixel, halves to the even one. An empty picture or canvas gives an empty rect.
QRect LetterboxRect(QSize picture, QSize canvas);

// The size a picture of `stored` pixels shows at when each pixel is `pixel_shape` times as wide
// as it is high (an anamorphic PAL 16:9 picture: 720x576 at 64/45 shows as 1024x576). The
// height stays; a shape that is not above 0 counts as square.
QSize ShownSize(QSize stored, double pixel_shape);

}  // namespace korvex::ui
