// The format chooser's group icons, expand glyphs and drop button, and the share icons.
#include <QFont>
#include <QPainter>
#include <QPolygonF>
#include <QtMath>

#include "pictures.h"

namespace korvex::artwork {
namespace {

// The round caps and joins soften line ends and polygon corners, which stands out on these small
// pictures.
QPen Outline(const QColor& color, qreal width) {
  return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A film reel: a wheel with five windows round a hub.
void PaintReel(QPainter& p) {
  // The reel fills the 20 x 20 group icon from its centre, with a radius of 8.8 plus half the pen.
  const QPointF c(10, 10);
  p.setPen(Outline(kNavy, 1.2));
  p.setBrush(kBlue);
  p.drawEllipse(c, 8.8, 8.8);
  p.setBrush(kLightBlue);
  for (int i = 0; i < 5; ++i) {
    // The windows start straight up and step 72 degrees, 5 units from the centre. For example, i =
    // 0 lands at (10, 5) and i = 1 at about (14.76, 8.45).
    const qreal a = -M_PI / 2 + i * 2 * M_PI / 5;
    p.drawEllipse(c + QPointF(qCos(a), qSin(a)) * 5, 2.2, 2.2);
  }
  p.setBrush(kNavy);
  p.drawEllipse(c, 1.3, 1.3);
}

// A piece of film with sprocket holes and a play sign in its frame.
void PaintFilm(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kNavy);
  p.drawRoundedRect(QRectF(2, 3, 16, 14), 2, 2);
  p.setBrush(kLightBlue);
  // The holes start at x = 3.2, 7.0, 10.8 and 14.6, so the last one ends at 16.6, inside the
  // strip's right edge at 18.
  for (int i = 0; i < 4; ++i) {
    p.drawRect(QRectF(3.2 + i * 3.8, 4, 2, 1.8));
    p.drawRect(QRectF(3.2 + i * 3.8, 14.2, 2, 1.8));
  }
  p.setBrush(kBlue);
  // The frame lies between the two rows of holes, from y = 6.8 to 13.2, and covers none of them.
  p.drawRect(QRectF(3, 6.8, 14, 6.4));
  p.setBrush(kOrange);
  p.drawPolygon(QPolygonF({QPointF(8.5, 7.6), QPointF(12.5, 10), QPointF(8.5, 12.4)}));
}

// A pair of beamed notes.
void PaintNotes(QPainter& p) {
  // The light rim keeps the navy heads apart from the navy stems.
  p.setPen(Outline(kLightBlue, 1));
  p.setBrush(kNavy);
  p.drawEllipse(QPointF(5.5, 15), 3, 2.3);
  p.drawEllipse(QPointF(14.5, 13), 3, 2.3);
  p.setPen(Outline(kNavy, 1.5));
  // Each stem stands near its head's right edge (5.5 + 3 = 8.5).
  p.drawLine(QPointF(8.2, 15), QPointF(8.2, 4.5));
  p.drawLine(QPointF(17.2, 13), QPointF(17.2, 2.5));
  p.setPen(Outline(kBlue, 3));
  // The thick beam runs past the tops of both stems (4.5 and 2.5), so their ends are hidden under
  // it.
  p.drawLine(QPointF(8.2, 5), QPointF(17.2, 3));
}

// A phone lying on its side, playing a video: the devices and browsers today's formats are
// for.
void PaintPhone(QPainter& p) {
  p.setPen(Outline(kNavy, 1.2));
  p.setBrush(kNavy);
  p.drawRoundedRect(QRectF(1.5, 4.5, 17, 11), 2.5, 2.5);
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawRect(QRectF(4, 6, 12, 8));
  p.setBrush(kLightBlue);
  p.drawEllipse(QPointF(17, 10), 0.8, 0.8);
  p.setBrush(kOrange);
  p.drawPolygon(QPolygonF({QPointF(8.3, 7.4), QPointF(12.3, 10), QPointF(8.3, 12.6)}));
}

}  // namespace

// Group numbers 0 to 3 each pick one drawing. Any other number returns the untouched Blank
// picture.
QImage GroupIcon(int group) {
  QImage image = Blank(20, 20);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  if (group == 0) PaintReel(p);
  if (group == 1) PaintFilm(p);
  if (group == 2) PaintNotes(p);
  if (group == 3) PaintPhone(p);
  return image;
}

QImage ExpandGlyph(bool expanded) {
  QImage image = Blank(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Outline(kBlue, 1));
  p.setBrush(kLightBlue);
  p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
  p.setPen(Outline(kNavy, 1));
  p.setBrush(kNavy);
  // Expanded points the triangle down, and collapsed points it right.
  if (expanded) {
    p.drawPolygon(QPolygonF({QPointF(4.5, 6), QPointF(11.5, 6), QPointF(8, 10.5)}));
  } else {
    p.drawPolygon(QPolygonF({QPointF(6, 4.5), QPointF(10.5, 8), QPointF(6, 11.5)}));
  }
  return image;
}

QImage DropGlyph() {
  QImage image = Blank(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A light rim keeps the navy arrow visible on dark buttons.
  p.setPen(Outline(kLightBlue, 1.5));
  p.setBrush(kNavy);
  p.drawPolygon(QPolygonF({QPointF(3.5, 6), QPointF(12.5, 6), QPointF(8, 11)}));
  return image;
}

// An unknown site returns the untouched Blank picture. The checker-board site is handled first
// because it has no rounded tile.
QImage ShareIcon(const QString& site) {
  QImage image = Blank(20, 20);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF tile(0.5, 0.5, 19, 19);
  if (site == "delicious") {
    // Four squares of a checker board.
    p.fillRect(QRectF(1, 1, 9, 9), Qt::white);
    p.fillRect(QRectF(10, 1, 9, 9), QColor(51, 102, 204));
    p.fillRect(QRectF(1, 10, 9, 9), Qt::black);
    p.fillRect(QRectF(10, 10, 9, 9), QColor(214, 214, 214));
    p.setPen(Outline(QColor(90, 90, 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(tile);
    return image;
  }
  struct Tile {
    const char* site;
    QColor color;
    const char* letters;
  };
  static const Tile kTiles[] = {
      {"facebook", QColor(59, 89, 152), "f"},     {"google", QColor(221, 75, 57), "g"},
      {"twitter", QColor(29, 161, 242), "t"},     {"digg", QColor(20, 92, 158), "d"},
      {"stumbleupon", QColor(235, 73, 36), "su"}, {"reddit", QColor(255, 69, 0), ""},
  };
  for (const Tile& t : kTiles) {
    if (site != t.site) continue;
    p.setPen(Qt::NoPen);
    p.setBrush(t.color);
    p.drawRoundedRect(tile, 4, 4);
    // The face tile has empty letters and is drawn as shapes instead.
    if (site == "reddit") {
      // A round face with two eyes and an antenna.
      p.setPen(Outline(Qt::white, 1.2));
      p.drawLine(QPointF(10, 7), QPointF(12, 3.5));
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(12.8, 3.5), 1.4, 1.4);
      p.drawEllipse(QPointF(10, 12), 6.5, 4.5);
      p.setBrush(t.color);
      p.drawEllipse(QPointF(7.6, 11.3), 1.3, 1.3);
      p.drawEllipse(QPointF(12.4, 11.3), 1.3, 1.3);
    } else {
      // The point size of 1 is replaced at once by the pixel size below.
      QFont font("DejaVu Sans", 1, QFont::Bold);
      // Two letters are drawn at 10 pixels so they fit the 19-unit tile, and single letters at 15.
      font.setPixelSize(QString(t.letters).size() > 1 ? 10 : 15);
      p.setFont(font);
      p.setPen(Qt::white);
      // Taking one unit off the bottom moves the centred letters up by half a unit.
      p.drawText(tile.adjusted(0, 0, 0, -1), Qt::AlignCenter, QString::fromLatin1(t.letters));
    }
  }
  return image;
}

}  // namespace korvex::artwork
