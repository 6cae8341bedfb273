// The seek bar's track and thumb and the range bar's start and end marks. They are drawn over
// the bars' dark blue RGB(32, 75, 139), so edges are light and the marks orange with a white rim.
#include <QPainter>
#include <QPolygonF>

#include "pictures.h"

namespace korvex::artwork {
namespace {

const QColor kBarBlue(32, 75, 139);
const QColor kGrooveBlue(18, 42, 84);
const QColor kMarkOrange(255, 153, 0);

QPen Outline(const QColor& color, qreal width) {
  return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

}  // namespace

// A sunken groove, drawn two pixels below the bar's top; the bar stretches its middle.
QImage SeekTrack() {
  QImage image = Blank(822, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A faint highlight under the groove makes it look cut into the bar.
  p.setPen(Outline(kBarBlue.lighter(135), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(2.5, 2.5, 817, 9), 4, 4);
  p.setPen(Outline(kGrooveBlue.darker(130), 1));
  p.setBrush(kGrooveBlue);
  p.drawRoundedRect(QRectF(2.5, 1.5, 817, 9), 4, 4);
  return image;
}

// A light knob with a point below it, its middle on the groove.
QImage SeekThumb() {
  QImage image = Blank(13, 23);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient face(0, 0, 13, 0);
  face.setColorAt(0, Qt::white);
  face.setColorAt(1, kLightBlue);
  p.setPen(Outline(kNavy, 1));
  p.setBrush(face);
  p.drawPolygon(
      QPolygonF({QPointF(2.5, 1.5), QPointF(10.5, 1.5), QPointF(11.5, 2.5), QPointF(11.5, 15.5),
                 QPointF(6.5, 21.5), QPointF(1.5, 15.5), QPointF(1.5, 2.5)}));
  p.setPen(Outline(kBlue, 1));
  for (qreal y : {6.5, 9.5, 12.5}) p.drawLine(QPointF(4, y), QPointF(9, y));
  return image;
}

// A post on the side of the kept span with a flag pointing away from it: the start mark's
// post stands at its right edge, the end mark's at its left edge.
QImage RangeMark(bool start) {
  QImage image = Blank(11, 17);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  if (start) {
    p.translate(11, 0);
    p.scale(-1, 1);
  }
  p.setPen(Outline(Qt::white, 1));
  p.setBrush(kMarkOrange);
  p.drawPolygon(QPolygonF({QPointF(0.5, 0.5), QPointF(10.5, 4.5), QPointF(3.5, 8.5),
                           QPointF(3.5, 16.5), QPointF(0.5, 16.5)}));
  return image;
}

}  // namespace korvex::artwork
