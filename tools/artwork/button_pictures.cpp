// The toolbar, start and preview buttons.
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include "pictures.h"

namespace korvex::artwork {
namespace {

// Round caps and joins, shared by every outline so line ends and corners look alike at 32 units.
QPen Outline(const QColor& color, qreal width) {
  return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A document with a folded corner, the toolbar's sign for a job.
void PaintSheet(QPainter& p, const QRectF& r) {
  // The fold is a fixed 7 units whatever the size; ruled lines start 11 below the top and repeat
  // every 4.5 while more than 3 above the bottom, so r from y 3 to 27 gets lines at 14, 18.5 and
  // 23.
  const qreal fold = 7;
  PaintFoldedSheet(p, r, fold, Outline(kNavy, 1.5));
  p.setPen(Outline(kBlue, 2));
  for (qreal y = r.top() + 11; y < r.bottom() - 3; y += 4.5) {
    p.drawLine(QPointF(r.left() + 4, y), QPointF(r.right() - 4, y));
  }
}

// A round badge in the lower right corner holding a white sign.
void PaintBadge(QPainter& p, const QColor& color, const QString& sign) {
  // The badge always sits at (23, 23) with radius 8, over the lower right of whatever was drawn;
  // "plus" and "minus" share the bar, and an unknown sign leaves a plain disc.
  const QPointF c(23, 23);
  p.setPen(Outline(Qt::white, 1.5));
  p.setBrush(color);
  p.drawEllipse(c, 8, 8);
  p.setPen(Outline(Qt::white, 3));
  if (sign == "plus" || sign == "minus") p.drawLine(c + QPointF(-4.5, 0), c + QPointF(4.5, 0));
  if (sign == "plus") p.drawLine(c + QPointF(0, -4.5), c + QPointF(0, 4.5));
  if (sign == "cross") {
    p.drawLine(c + QPointF(-3.5, -3.5), c + QPointF(3.5, 3.5));
    p.drawLine(c + QPointF(-3.5, 3.5), c + QPointF(3.5, -3.5));
  }
}

void PaintGear(QPainter& p) {
  const QPointF c(16, 16);
  QPainterPath gear;
  const int teeth = 8;
  // Sixteen arcs of π/8 each alternate between radius 14 (teeth) and 10.5 (gaps); each is drawn as
  // a chord, and the step between radii gives the square tooth sides.
  for (int i = 0; i < teeth * 2; ++i) {
    const qreal a0 = (i - 0.5) * M_PI / teeth;
    const qreal a1 = (i + 0.5) * M_PI / teeth;
    const qreal radius = i % 2 == 0 ? 14 : 10.5;
    const QPointF from = c + QPointF(qCos(a0), qSin(a0)) * radius;
    const QPointF to = c + QPointF(qCos(a1), qSin(a1)) * radius;
    if (i == 0)
      gear.moveTo(from);
    else
      gear.lineTo(from);
    gear.lineTo(to);
  }
  gear.closeSubpath();
  QPainterPath hole;
  hole.addEllipse(c, 4.5, 4.5);
  p.setPen(Outline(kNavy, 1.5));
  p.setBrush(kBlue);
  // Subtracting the hole leaves it transparent instead of painting it.
  p.drawPath(gear.subtracted(hole));
}

void PaintPencil(QPainter& p) {
  p.save();
  // Drawn along x around the origin and then turned 45° counter-clockwise on screen, so the point
  // at x -15 ends lower left.
  p.translate(16, 16);
  p.rotate(-45);
  p.setPen(Outline(kNavy, 1.5));
  p.setBrush(kOrange);
  p.drawRect(QRectF(-8, -4.5, 18, 9));
  p.setBrush(kLightBlue);
  p.drawRect(QRectF(10, -4.5, 4, 9));
  p.setBrush(QColor(245, 222, 179));
  p.drawPolygon(QPolygonF({QPointF(-8, -4.5), QPointF(-15, 0), QPointF(-8, 4.5)}));
  p.setBrush(kNavy);
  p.drawPolygon(QPolygonF({QPointF(-12.5, -1.5), QPointF(-15, 0), QPointF(-12.5, 1.5)}));
  p.restore();
}

// A right-pointing arrow with a shaft, centred in the rectangle.
QPainterPath Arrow(const QRectF& r) {
  // The head takes 45% of the width and the shaft is 44% of the height thick; for the start
  // button's 17×14 box that is 7.65 and about 6.2.
  const qreal head = r.width() * 0.45;
  const qreal shaft = r.height() * 0.22;
  const QPointF c = r.center();
  QPainterPath arrow;
  arrow.moveTo(r.left(), c.y() - shaft);
  arrow.lineTo(r.right() - head, c.y() - shaft);
  arrow.lineTo(r.right() - head, r.top());
  arrow.lineTo(r.right(), c.y());
  arrow.lineTo(r.right() - head, r.bottom());
  arrow.lineTo(r.right() - head, c.y() + shaft);
  arrow.lineTo(r.left(), c.y() + shaft);
  arrow.closeSubpath();
  return arrow;
}

void PaintSpeaker(QPainter& p) {
  p.setPen(Outline(kNavy, 1.2));
  p.setBrush(kNavy);
  p.drawPolygon(QPolygonF({QPointF(7, 13), QPointF(11, 13), QPointF(16, 8.5), QPointF(16, 23.5),
                           QPointF(11, 19), QPointF(7, 19)}));
}

}  // namespace

// Unknown names give a blank transparent 32×32 picture.
QImage ToolbarButton(const QString& name) {
  QImage image = Blank(32, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  if (name == "add") {
    PaintSheet(p, QRectF(5, 3, 19, 24));
    PaintBadge(p, kGreen, "plus");
  } else if (name == "remove") {
    PaintSheet(p, QRectF(5, 3, 19, 24));
    PaintBadge(p, kRed, "minus");
  } else if (name == "clear") {
    // The back sheet is drawn first so the front one covers it.
    PaintSheet(p, QRectF(9, 2, 17, 21));
    PaintSheet(p, QRectF(4, 6, 17, 22));
    PaintBadge(p, kRed, "cross");
  } else if (name == "settings") {
    PaintGear(p);
  } else if (name == "edit") {
    PaintSheet(p, QRectF(4, 3, 19, 24));
    // Translate and scale move the pencil's centre from (16, 16) to about (18.6, 16.6), over the
    // sheet.
    p.translate(5, 3);
    p.scale(0.85, 0.85);
    PaintPencil(p);
  } else if (name == "start") {
    p.setPen(Outline(Qt::white, 1.5));
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(16, 16), 14, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(Arrow(QRectF(8, 9, 17, 14)));
  }
  return image;
}

QImage StartBigButton() {
  QImage image = Blank(120, 40);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(0, 0, 0, 40);
  // Lighter at the top and darker at the bottom, with the border darker still.
  fill.setColorAt(0, kGreen.lighter(125));
  fill.setColorAt(1, kGreen.darker(115));
  p.setPen(Outline(kGreen.darker(150), 1.5));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(1, 1, 118, 38), 12, 12);
  p.setPen(Outline(kGreen.darker(150), 1.2));
  p.setBrush(Qt::white);
  // A 52-unit arrow from x 34 is centred on the 120-unit button.
  p.drawPath(Arrow(QRectF(34, 8, 52, 24)));
  return image;
}

QImage PreviewButton(const QString& name) {
  QImage image = Blank(32, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Outline(kBlue, 2));
  p.setBrush(kLightBlue);
  // Every button shares the light disc; signs are filled navy unless a branch changes the pen or
  // brush, and an unknown name leaves only the disc.
  p.drawEllipse(QPointF(16, 16), 14.5, 14.5);
  p.setPen(Outline(kNavy, 1));
  p.setBrush(kNavy);
  if (name == "play") {
    p.drawPolygon(QPolygonF({QPointF(12, 9), QPointF(23, 16), QPointF(12, 23)}));
  } else if (name == "pause") {
    p.drawRect(QRectF(10.5, 9.5, 4, 13));
    p.drawRect(QRectF(17.5, 9.5, 4, 13));
  } else if (name == "stop") {
    p.drawRect(QRectF(10.5, 10.5, 11, 11));
  } else if (name == "prev") {
    // A bar then two left-pointing triangles; next mirrors it.
    p.drawRect(QRectF(8.5, 10, 2.5, 12));
    p.drawPolygon(QPolygonF({QPointF(16, 10), QPointF(11.5, 16), QPointF(16, 22)}));
    p.drawPolygon(QPolygonF({QPointF(22, 10), QPointF(17.5, 16), QPointF(22, 22)}));
  } else if (name == "next") {
    p.drawRect(QRectF(21, 10, 2.5, 12));
    p.drawPolygon(QPolygonF({QPointF(10, 10), QPointF(14.5, 16), QPointF(10, 22)}));
    p.drawPolygon(QPolygonF({QPointF(16, 10), QPointF(20.5, 16), QPointF(16, 22)}));
  } else if (name == "snap") {
    p.drawRoundedRect(QRectF(7.5, 11.5, 17, 12), 2, 2);
    p.drawRect(QRectF(12.5, 9, 7, 3));
    p.setBrush(kLightBlue);
    p.drawEllipse(QPointF(16, 17.5), 3.8, 3.8);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawEllipse(QPointF(21.5, 13.8), 1.2, 1.2);
  } else if (name == "mute0" || name == "mute1") {
    PaintSpeaker(p);
    p.setBrush(Qt::NoBrush);
    if (name == "mute0") {
      p.setPen(Outline(kNavy, 1.8));
      // Angles are in sixteenths of a degree, so each arc runs from -50° to 50° about three
      // o'clock, two sound waves right of the speaker.
      p.drawArc(QRectF(12, 11, 8, 10), -50 * 16, 100 * 16);
      p.drawArc(QRectF(10, 7.5, 14, 17), -50 * 16, 100 * 16);
    } else {
      // Muted shows a red cross where the waves would be.
      p.setPen(Outline(kRed, 2.5));
      p.drawLine(QPointF(19, 12.5), QPointF(25, 19.5));
      p.drawLine(QPointF(19, 19.5), QPointF(25, 12.5));
    }
  }
  return image;
}

}  // namespace korvex::artwork
