/*
 * Paints each row of the watermark list by hand and fixes its height. paint fills the row's
 * background, frames the selected row inside a 2-pixel inset, draws a 16-pixel glyph chosen by the
 * kind stored under kWatermarkKindRole, and writes the display text, cut off with an ellipsis,
 * into the area starting kTextLeft pixels in. sizeHint keeps the width the base delegate computes
 * and replaces the height with kRowHeight.
 */
#include "ui/dialogs/watermark/watermark_row_delegate.h"

#include <QPainter>

#include "workflow/watermark_entry.h"

namespace korvex::ui {

namespace {

const QColor kSelectedFill(185, 204, 236);
const QColor kSelectedFrame(122, 160, 218);
const QColor kRowFill(246, 247, 248);
const QColor kTextFill(229, 235, 248);
const QColor kGlyphInk(32, 75, 139);
constexpr int kGlyphSize = 16;
// With kGlyphSize 16, the glyph spans x 4 to 20 of the row, which ends before kTextLeft (22), so
// the text area never covers it.
constexpr int kGlyphLeft = 4;

// A 16 x 16 glyph: a "T" in a box for text marks, a small landscape for picture marks.
void DrawGlyph(QPainter& painter, QRect box, int kind) {
  // save and restore keep the antialiasing, pen, brush and font set here from leaking into the
  // rest of the row's painting.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kGlyphInk, 1));
  painter.setBrush(Qt::white);
  // The half-pixel inset puts the 1-pixel pen on whole pixels inside the box.
  painter.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
  // Every kind other than kPictureWatermark gets the "T", including a row with no kind, whose
  // toInt yields 0.
  if (kind == workflow::kPictureWatermark) {
    painter.setBrush(kGlyphInk);
    // The sun: a 4 x 4 disc from x+9 to x+13 and y+3 to y+7, in the glyph's upper right.
    painter.drawEllipse(QRectF(box.left() + 9, box.top() + 3, 4, 4));
    // One filled triangle rising from the lower left to a peak at x+6, y+7 and back down at x+10.
    const QPointF hills[] = {{box.left() + 2.0, box.bottom() - 2.0},
                             {box.left() + 6.0, box.top() + 7.0},
                             {box.left() + 10.0, box.bottom() - 2.0}};
    painter.drawPolygon(hills, 3);
  } else {
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, "T");
  }
  painter.restore();
}

}  // namespace

void WatermarkRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  const QRect row = option.rect;
  painter->save();
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  // For a row at x 0 that is 300 wide, the text area spans x 22 to 300.
  const QRect text_box(row.left() + kTextLeft, row.top(), row.width() - kTextLeft, row.height());
  if (selected) {
    // The selected row gets the plain fill first; the blue fill and frame then sit 2 pixels in,
    // leaving a light border around them.
    painter->fillRect(row, kRowFill);
    const QRect inset = row.adjusted(2, 2, -2, -2);
    painter->fillRect(inset, kSelectedFill);
    painter->setPen(kSelectedFrame);
    // The rectangle shrinks by one pixel because the outline of a QRect drawn with a 1-pixel pen
    // extends one pixel past its right and bottom edges.
    painter->drawRect(inset.adjusted(0, 0, -1, -1));
  } else {
    painter->fillRect(row, kRowFill);
    // An unselected row gets a tinted strip behind the text only, with a 2-pixel margin at the
    // top, bottom and right.
    painter->fillRect(text_box.adjusted(0, 2, -2, -2), kTextFill);
  }
  // The glyph is centred vertically: in a 24-pixel row its top is (24 - 16) / 2 = 4 pixels down.
  DrawGlyph(*painter,
            QRect(row.left() + kGlyphLeft, row.top() + (row.height() - kGlyphSize) / 2, kGlyphSize,
                  kGlyphSize),
            index.data(kWatermarkKindRole).toInt());
  painter->setPen(Qt::black);
  const QString text = index.data(Qt::DisplayRole).toString();
  const QString shown =
      option.fontMetrics.elidedText(text, Qt::ElideRight, text_box.width() - 4, Qt::TextSingleLine);
  painter->drawText(text_box.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, shown);
  painter->restore();
}

QSize WatermarkRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  // Every row is kRowHeight high whatever the font.
  return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
}

}  // namespace korvex::ui
