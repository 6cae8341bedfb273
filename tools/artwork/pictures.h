// The pictures of the application, painted with QPainter. Every picture is drawn here from
// plain shapes in one palette, so that the set stays consistent and can be redrawn.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QString>

namespace korvex::artwork {

// The palette: the owner-drawn rows' light and strong blue, navy for names, and three accents.
inline const QColor kLightBlue(185, 204, 236);
inline const QColor kBlue(122, 160, 218);
inline const QColor kNavy(0, 0, 128);
inline const QColor kOrange(240, 140, 40);
inline const QColor kGreen(52, 160, 84);
inline const QColor kRed(204, 58, 48);
inline const QColor kPaper(250, 251, 254);

// The scale pictures are drawn at: 1, or 2 for the twins that screens at twice the scale use.
// Sizes stay in layout units; a picture's pixels are its size times the scale.
void SetDrawingScale(int scale);
int DrawingScale();

// A transparent ARGB picture, and an opaque one filled with `colour`, of the given size.
QImage Blank(int width, int height);
QImage Sheet(int width, int height, const QColor& colour);

// A white sheet of paper whose top right corner is folded by `fold`, outlined with `pen`.
void PaintFoldedSheet(QPainter& p, const QRectF& r, qreal fold, const QPen& pen);

// The application icon at any size; the same shapes as icons/korvex-video-converter.svg.
QImage AppIcon(int size);

// The empty job list's picture and the splash picture.
QImage EmptyListHint();
QImage SplashCover();

// Toolbar, start and preview buttons (32 x 32 unless said otherwise).
QImage ToolbarButton(const QString& name);
QImage StartBigButton();  // 120 x 40
QImage PreviewButton(const QString& name);

// Group icons 0..2 (20 x 20), expand glyphs (16 x 16), share icons (20 x 20), drop button.
QImage GroupIcon(int group);
QImage ExpandGlyph(bool expanded);
QImage ShareIcon(const QString& site);
QImage DropGlyph();

// The trim dialog's seek track (822 x 16) and seek thumb (13 x 23), and the range bar's
// start and end marks (11 x 17).
QImage SeekTrack();
QImage SeekThumb();
QImage RangeMark(bool start);

}  // namespace korvex::artwork
