// The application icon, the empty job list's hint picture and the splash picture.
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "pictures.h"

namespace korvex::artwork {
namespace {

// The icon on a 256-unit grid, drawn into the painter's current coordinates.
void PaintIcon(QPainter& p) {
  // The layers, back to front: a rounded blue tile with a navy border, a navy film strip holding
  // five sprocket holes down each side and a light frame, then an orange play triangle that
  // overlaps the strip's right edge from x 150 to 222.
  p.setPen(QPen(kNavy, 8));
  p.setBrush(kBlue);
  p.drawRoundedRect(QRectF(16, 16, 224, 224), 44, 44);
  p.setPen(Qt::NoPen);
  p.setBrush(kNavy);
  p.drawRoundedRect(QRectF(44, 64, 120, 128), 10, 10);
  p.setBrush(kLightBlue);
  for (int i = 0; i < 5; ++i) {
    // Holes start at y 74 and step 24: 74, 98, 122, 146, 170, the last ending at 182 inside the
    // strip, which ends at 192.
    p.drawRoundedRect(QRectF(52, 74 + 24 * i, 12, 12), 2, 2);
    p.drawRoundedRect(QRectF(144, 74 + 24 * i, 12, 12), 2, 2);
  }
  p.drawRoundedRect(QRectF(72, 74, 64, 108), 4, 4);
  p.setPen(QPen(kNavy, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(kOrange);
  p.drawPolygon(QPolygonF({QPointF(150, 84), QPointF(222, 128), QPointF(150, 172)}));
}

// A sheet of film with a folded corner, the way a media file is shown.
void PaintMediaFile(QPainter& p, const QRectF& r) {
  // Everything scales with r: the fold is 28% of its width, and the picture frame is 64% of the
  // width and 42% of the height, starting 38% down.
  const qreal fold = r.width() * 0.28;
  PaintFoldedSheet(p, r, fold, QPen(kNavy, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QRectF frame(r.left() + r.width() * 0.18, r.top() + r.height() * 0.38, r.width() * 0.64,
                     r.height() * 0.42);
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawRoundedRect(frame, 3, 3);
  p.setBrush(kOrange);
  const QPointF c = frame.center();
  const qreal s = frame.height() * 0.28;
  p.drawPolygon(
      QPolygonF({c + QPointF(-s * 0.8, -s), c + QPointF(s, 0), c + QPointF(-s * 0.8, s)}));
}

}  // namespace

namespace {
// Read only when a picture is created, so SetDrawingScale affects pictures made after the call and
// not ones already made.
int drawing_scale = 1;

// At scale 2 a 300×200 picture has 600×400 pixels, while painters still draw in 300×200 units.
QImage Scaled(int width, int height, QImage::Format format) {
  QImage image(width * drawing_scale, height * drawing_scale, format);
  // A painter on the picture then works in layout units.
  image.setDevicePixelRatio(drawing_scale);
  return image;
}
}  // namespace

void SetDrawingScale(int scale) { drawing_scale = scale; }
int DrawingScale() { return drawing_scale; }

// Blank starts fully transparent for pictures drawn over other content; Sheet is opaque and filled
// with one colour.
QImage Blank(int width, int height) {
  QImage image = Scaled(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

QImage Sheet(int width, int height, const QColor& colour) {
  QImage image = Scaled(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// The outline runs from the top-left corner and cuts the top-right corner by fold units each way;
// the flap triangle is then filled light blue with the same pen. The painter's pen and brush are
// left changed for the caller.
void PaintFoldedSheet(QPainter& p, const QRectF& r, qreal fold, const QPen& pen) {
  QPainterPath sheet;
  sheet.moveTo(r.topLeft());
  sheet.lineTo(r.right() - fold, r.top());
  sheet.lineTo(r.right(), r.top() + fold);
  sheet.lineTo(r.bottomRight());
  sheet.lineTo(r.bottomLeft());
  sheet.closeSubpath();
  p.setPen(pen);
  p.setBrush(Qt::white);
  p.drawPath(sheet);
  p.setBrush(kLightBlue);
  p.drawPolygon(
      QPolygonF({QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
                 QPointF(r.right(), r.top() + fold)}));
}

QImage AppIcon(int size) {
  QImage image = Blank(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Maps the icon's 256-unit grid onto size units, e.g. 0.125 for a 32-unit icon.
  p.scale(size / 256.0, size / 256.0);
  PaintIcon(p);
  return image;
}

QImage EmptyListHint() {
  QImage image = Sheet(300, 200, kPaper);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The drop zone: a dashed tray that the files fall into.
  QPen dashed(kBlue, 3, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(dashed);
  p.setBrush(QColor(236, 242, 251));
  p.drawRoundedRect(QRectF(40, 96, 220, 84), 14, 14);
  // Two files on their way down, the arrow between them and the tray.
  p.save();
  p.translate(150, 60);
  p.rotate(-12);
  PaintMediaFile(p, QRectF(-74, -40, 52, 64));
  p.restore();
  PaintMediaFile(p, QRectF(150, 22, 52, 64));
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  QPainterPath arrow;
  // Arrow shaft 8 wide from y 82 to 108, head 32 wide ending at (140, 130) inside the tray.
  arrow.moveTo(136, 82);
  arrow.lineTo(144, 82);
  arrow.lineTo(144, 108);
  arrow.lineTo(156, 108);
  arrow.lineTo(140, 130);
  arrow.lineTo(124, 108);
  arrow.lineTo(136, 108);
  arrow.closeSubpath();
  p.drawPath(arrow);
  // The add badge: the same plus as the toolbar's add button.
  p.setBrush(kGreen);
  p.setPen(QPen(Qt::white, 3));
  p.drawEllipse(QPointF(214, 146), 20, 20);
  p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(204, 146), QPointF(224, 146));
  p.drawLine(QPointF(214, 136), QPointF(214, 156));
  return image;
}

QImage SplashCover() {
  QImage image = Sheet(399, 239, kNavy);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 239);
  sky.setColorAt(0, kBlue);
  sky.setColorAt(1, kNavy);
  p.fillRect(QRectF(0, 0, 399, 239), sky);
  // A film strip running across the bottom.
  p.fillRect(QRectF(0, 186, 399, 34), QColor(0, 0, 70));
  p.setPen(Qt::NoPen);
  p.setBrush(kLightBlue);
  // Holes every 20 units from x 6 in rows at 190 and 210, so the last starts at 386 inside the
  // 399-unit width.
  for (int x = 6; x < 399; x += 20) {
    p.drawRoundedRect(QRectF(x, 190, 9, 6), 1.5, 1.5);
    p.drawRoundedRect(QRectF(x, 210, 9, 6), 1.5, 1.5);
  }
  p.save();
  p.translate(24, 36);
  p.scale(120 / 256.0, 120 / 256.0);
  PaintIcon(p);
  p.restore();
  p.setPen(Qt::white);
  QFont title("DejaVu Sans", 1, QFont::Bold);
  // Pixel sizes tie the text to the picture's units, not to screen resolution.
  title.setPixelSize(23);
  p.setFont(title);
  p.drawText(QRectF(160, 36, 230, 96), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
             QStringLiteral("Korvex AVI to MOV Converter"));
  QFont subtitle("DejaVu Sans", 1);
  subtitle.setPixelSize(13);
  p.setFont(subtitle);
  p.setPen(kLightBlue);
  p.drawText(QRectF(160, 140, 230, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             QStringLiteral("Video and audio for every player"));
  return image;
}

}  // namespace korvex::artwork
