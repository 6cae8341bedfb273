// Draws the job list's rows: white and light blue stripes, the selected row filled and
// framed in blue (lighter while the list has no focus), a check box with a tick in the first
// column, and every text on one line, vertically centred, shortened with an ellipsis.
#pragma once

#include <QStyledItemDelegate>

namespace korvex::ui {

class JobRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Where the check box of a row whose first cell is `cell` is drawn and answers the mouse.
  static QRect CheckBoxRect(const QRect& cell);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  // A left click on the check box turns it over.
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

}  // namespace korvex::ui
