// The rows of the watermark list: 24 pixels high, a glyph for a text or a picture mark, the
// text on one line with an ellipsis when too long, the selected row framed in blue.
#pragma once

#include <QStyledItemDelegate>

namespace korvex::ui {

// The item data role holding the row's kind (kTextWatermark or kPictureWatermark).
inline constexpr int kWatermarkKindRole = Qt::UserRole + 1;

class WatermarkRowDelegate : public QStyledItemDelegate {
 public:
  static constexpr int kRowHeight = 24;
  static constexpr int kTextLeft = 22;

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace korvex::ui
