// Draws the job list's rows: white and light blue stripes, the selected row filled and
// framed in blue (lighter while the list has no focus), a check box with a tick in the first
// column, and every text on one line, vertically centred, shortened with an ellipsis (a path
// loses letters of its folders first, so that its file name stays whole as long as it fits).
#pragma once

#include <QStyledItemDelegate>

namespace korvex::ui {

class JobRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Where the check box of a row whose first cell is `cell` is drawn and answers the mouse.
  static QRect CheckBoxRect(const QRect& cell);
  // The text a cell of `column` shows of `text` in `width` pixels.
  static QString ShownText(const QString& text, int column, const QFontMetrics& metrics, int width);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  // A left click on the check box turns it over.
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

}  // namespace korvex::ui
