/*
 * Custom painting for the preview's track bars. StylePreviewBar switches a bar to user drawing and
 * hooks DrawGroove and DrawThumb, with the thumb picture loaded once and kept in the handler's
 * lambda. PointerPosition maps a mouse x to a bar position for owners that track the mouse
 * themselves.
 */
#include "ui/app/preview_bars.h"

#include <QPainter>
#include <QPixmap>
#include <cmath>

#include "ui/app/skin_pictures.h"

namespace korvex::ui {

namespace {

constexpr int kGrooveHeight = 6;
const QColor kDisabledColour(170, 170, 170);

// The groove is centred vertically and inset by half a thumb on each side, so the thumb's middle
// can reach both ends. Example: a 200 x 20 bar gives x 6, y 7, width 187, height 6.
QRect Groove(const controls::TTrackBar2& bar) {
  return QRect(kSeekThumbWidth / 2, (bar.height() - kGrooveHeight) / 2,
               bar.width() - kSeekThumbWidth, kGrooveHeight);
}

void DrawGroove(controls::TTrackBar2* bar, QPainter& canvas) {
  canvas.setRenderHint(QPainter::Antialiasing);
  canvas.setPen(Qt::NoPen);
  canvas.setBrush(bar->isEnabled() ? kSeekRestColour : kDisabledColour);
  canvas.drawRoundedRect(Groove(*bar), kGrooveHeight / 2.0, kGrooveHeight / 2.0);
}

void DrawThumb(controls::TTrackBar2* bar, QPainter& canvas, int x, const QPixmap& picture) {
  canvas.setRenderHint(QPainter::Antialiasing);
  canvas.setPen(Qt::NoPen);
  if (bar->isEnabled()) {
    // The played part: from the groove's start to the thumb's middle.
    QRect played = Groove(*bar);
    // x is the thumb's left edge, so adding half its width ends the lit part under the thumb's
    // middle.
    played.setRight(x + kSeekThumbWidth / 2);
    canvas.setBrush(kSeekPlayedColour);
    canvas.drawRoundedRect(played, kGrooveHeight / 2.0, kGrooveHeight / 2.0);
  }
  // Only the thumb is dimmed; a disabled bar draws no played part, and DrawGroove already painted
  // its groove grey.
  if (!bar->isEnabled()) canvas.setOpacity(0.45);
  if (!picture.isNull()) {
    // The picture is placed by its layout size, so a @2x picture is centred the same as a normal
    // one.
    const int height = static_cast<int>(picture.deviceIndependentSize().height());
    canvas.drawPixmap(x, (bar->height() - height) / 2, picture);
    return;
  }
  // Fallback when the skin picture is missing: a drawn thumb 2 pixels in from the top and the
  // bottom.
  const QRect thumb(x, 2, kSeekThumbWidth, bar->height() - 4);
  canvas.setPen(QPen(Qt::white, 1));
  canvas.setBrush(QColor(32, 75, 139));
  // The half-pixel inset puts the 1-pixel white outline on whole pixels.
  canvas.drawRoundedRect(QRectF(thumb).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

// Page Up and Down move a preview bar by this much (an eighth of the volume's range).
constexpr int kPageStep = 16;

}  // namespace

void StylePreviewBar(controls::TTrackBar2& bar) {
  bar.SetThumbStyle(controls::TThumbStyle::tsUserDrawn);
  bar.SetThumbSize(kSeekThumbWidth);
  bar.SetTrackStyle(controls::TTrackStyle::trUserDrawn);
  bar.SetTickStyle(controls::TTickStyle::tiUserDrawn);
  bar.OnDrawTrack = DrawGroove;
  bar.SetLargeChange(kPageStep);
  // The lambda owns the pixmap, so the file is read once per bar when it is styled, not at each
  // paint.
  bar.OnDrawThumb = [picture = SkinPicture("seek_thumb.png")](controls::TTrackBar2* sender,
                                                              QPainter& canvas, int x, int) {
    DrawThumb(sender, canvas, x, picture);
  };
}

int PointerPosition(int x, int width, int kept_free, int scale) {
  const int usable = width - kept_free;
  if (usable <= 0) return 0;
  // Example: x 100 on a 220-wide bar with 20 kept free and scale 256 gives 100 / 200 * 256 = 128.
  // The result is truncated toward zero, and there is no clamping here: an x past the usable width
  // gives more than scale.
  return static_cast<int>(std::trunc(static_cast<double>(x) / usable * scale));
}

}  // namespace korvex::ui
