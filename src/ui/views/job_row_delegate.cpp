/*
 * Paints each cell of the job list by hand: an alternating row fill, or a selection fill with one
 * frame around the whole row, a drawn check box in user-checkable cells, and the cell's text
 * shortened to fit. editorEvent handles the left button in the check box column and turns the box
 * over on release; CheckBoxRect is also used by the view to tell double clicks on the box apart.
 * Column 0 is shortened as a path, so the file name is kept longest.
 */
#include "ui/views/job_row_delegate.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace korvex::ui {

namespace {

const QColor kEvenRow(255, 255, 255);
const QColor kOddRow(226, 230, 246);
const QColor kSelectedFocused(185, 204, 236);
const QColor kSelectedFocusedFrame(122, 160, 218);
const QColor kSelectedUnfocused(229, 236, 248);
const QColor kSelectedUnfocusedFrame(152, 181, 226);

// The check box's design: a row 17 pixels high, the box from (2, 2) to 14 pixels right of the
// row's left edge and 2 above its bottom, the tick through three points.
constexpr int kDesignRowHeight = 17;
constexpr int kCheckBoxLeft = 2;
constexpr int kCheckBoxRight = 14;
constexpr int kTextPadding = 4;
constexpr QPoint kTick[] = {{4, 6}, {6, 11}, {11, 5}};

bool IsChecked(const QModelIndex& index) {
  return index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
}

void DrawBackground(QPainter& painter, const QStyleOptionViewItem& option, int row) {
  const QRect& rect = option.rect;
  if (!(option.state & QStyle::State_Selected)) {
    painter.fillRect(rect, row % 2 == 0 ? kEvenRow : kOddRow);
    return;
  }
  // The selected colours depend on whether the view has focus, which is why the view repaints on
  // focus changes.
  const bool focused = option.widget && option.widget->hasFocus();
  painter.fillRect(rect, focused ? kSelectedFocused : kSelectedUnfocused);
  // One frame around the whole row: each cell draws its part of it.
  painter.setPen(focused ? kSelectedFocusedFrame : kSelectedUnfocusedFrame);
  painter.drawLine(rect.topLeft(), rect.topRight());
  painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  using Position = QStyleOptionViewItem::ViewItemPosition;
  const Position position = option.viewItemPosition;
  // Only the first and last cells draw the frame's side lines; cells in between draw just its top
  // and bottom.
  if (position == Position::Beginning || position == Position::OnlyOne) {
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
  }
  if (position == Position::End || position == Position::OnlyOne) {
    painter.drawLine(rect.topRight(), rect.bottomRight());
  }
}

void DrawCheckBox(QPainter& painter, const QRect& cell, bool checked) {
  // A 2-pixel pen without antialiasing keeps the box's lines sharp.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(Qt::black, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(JobRowDelegate::CheckBoxRect(cell));
  if (!checked) return;
  // The tick keeps its design place in the middle of a taller row.
  const QPoint origin =
      cell.topLeft() + QPoint(0, std::max(0, cell.height() - kDesignRowHeight) / 2);
  painter.drawPolyline(QPolygon({origin + kTick[0], origin + kTick[1], origin + kTick[2]}));
}

// A path too long for `width`: the folders lose letters in their middle before the file name
// loses any; "…/name" while the name fits, then the name alone, then the name shortened.
QString ElidedPath(const QString& path, const QFontMetrics& metrics, int width) {
  const qsizetype slash = path.lastIndexOf('/');
  const QString name = path.mid(slash + 1);
  // Without a slash, or when the path ends in one, the whole text is shortened in its middle.
  if (slash < 0 || name.isEmpty()) return metrics.elidedText(path, Qt::ElideMiddle, width);
  const QString ellipsis(QChar(0x2026));
  const QString tail = '/' + name;
  const int room = width - metrics.horizontalAdvance(tail);
  // The folders are shortened only while at least an ellipsis fits in front of the name; if
  // eliding leaves nothing, a bare ellipsis stands for them.
  if (room >= metrics.horizontalAdvance(ellipsis)) {
    QString folders = metrics.elidedText(path.left(slash), Qt::ElideMiddle, room);
    if (folders.isEmpty()) folders = ellipsis;
    return folders + tail;
  }
  // When not even an ellipsis and the name fit, the name alone is shown if it fits, otherwise it
  // is shortened in its middle.
  if (metrics.horizontalAdvance(name) <= width) return name;
  return metrics.elidedText(name, Qt::ElideMiddle, width);
}

}  // namespace

QString JobRowDelegate::ShownText(const QString& text, int column, const QFontMetrics& metrics,
                                  int width) {
  // Text that fits is returned unchanged in every column.
  if (metrics.horizontalAdvance(text) <= width) return text;
  // The first column holds the source's path; other texts lose their end.
  if (column == 0) return ElidedPath(text, metrics, width);
  return metrics.elidedText(text, Qt::ElideRight, width);
}

QRect JobRowDelegate::CheckBoxRect(const QRect& cell) {
  // For a cell at (0, 0) that is 17 pixels high, the bottom is 16, so the box spans (2, 2) to (14,
  // 14).
  return QRect(QPoint(cell.left() + kCheckBoxLeft, cell.top() + 2),
               QPoint(cell.left() + kCheckBoxRight, cell.bottom() - 2));
}

void JobRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  painter->save();
  DrawBackground(*painter, option, index.row());
  QRect text_rect = option.rect.adjusted(kTextPadding, 0, -kTextPadding, 0);
  const bool has_check_box = index.flags() & Qt::ItemIsUserCheckable;
  if (has_check_box) {
    DrawCheckBox(*painter, option.rect, IsChecked(index));
    // With a check box the text starts 4 pixels right of the box, 18 pixels from the cell's left
    // edge.
    text_rect.setLeft(option.rect.left() + kCheckBoxRight + kTextPadding);
  }
  const QString text =
      ShownText(index.data().toString(), index.column(), option.fontMetrics, text_rect.width());
  painter->setPen(Qt::black);
  painter->setFont(option.font);
  painter->drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  painter->restore();
}

QSize JobRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Height is the design's 17 pixels or the font's height plus 4, whichever is larger; width is
  // the text plus padding on both sides.
  const int height = std::max(kDesignRowHeight, option.fontMetrics.height() + 4);
  return {option.fontMetrics.horizontalAdvance(index.data().toString()) + 2 * kTextPadding, height};
}

bool JobRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (!(index.flags() & Qt::ItemIsUserCheckable)) return false;
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseButtonDblClick) {
    return false;
  }
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const QRect box = CheckBoxRect(option.rect);
  // Only the horizontal position is tested, so a press anywhere in the box's column of the cell
  // counts.
  const bool on_box = mouse->button() == Qt::LeftButton && mouse->position().x() >= box.left() &&
                      mouse->position().x() <= box.right();
  if (!on_box) return false;
  // Press and double click are swallowed without a change, so a click turns the box over once and
  // a double click, which ends in a second release, turns it over twice.
  if (type == QEvent::MouseButtonRelease) {
    model->setData(index, IsChecked(index) ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }
  // Events that are not on the box return false above and keep the view's own handling, such as
  // selecting the row.
  return true;
}

}  // namespace korvex::ui
