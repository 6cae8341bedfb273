// The format chooser on screen: the owner-drawn drop-down list `lst1` over a TFormatChooser,
// and the binding that ties the chooser to its three widgets (the read-only field `edt1`, the
// drop button `imgbtn1` and the list) with the list's opening and closing rules. The main
// window and the format settings dialog each bind their own chooser.
#pragma once

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QObject>
#include <QPixmap>
#include <QToolButton>
#include <array>
#include <cstddef>
#include <optional>

#include "workflow/format_chooser.h"

namespace korvex::ui {

// The list of groups and formats, 20 pixels a row, with a vertical scroll bar when the rows
// do not fit. Mouse presses, double clicks and movements go to the chooser; `acted` follows
// each of them, so that the binding shows the chooser's new state.
class FormatChooserList : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit FormatChooserList(QWidget* parent = nullptr);

  // The chooser whose rows are shown; it must outlive the list, or be replaced first.
  void SetChooser(workflow::TFormatChooser* chooser);
  // Rereads the rows and the selection from the chooser.
  void Reload();
  // The row's rectangle in the viewport; empty when there is no such row.
  QRect RowRect(size_t row) const;
  // Scrolls the row into view.
  void ScrollToRow(size_t row);

 signals:
  void acted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The row under a point of the viewport; nullopt below the last row.
  std::optional<size_t> RowAt(QPoint point) const;
  void DrawRow(QPainter& painter, size_t row, const QRect& rect) const;
  void UpdateScrollRange();

  workflow::TFormatChooser* chooser_ = nullptr;
  std::array<QPixmap, 2> glyphs_;       // collapsed, expanded; null when missing
  std::array<QPixmap, 4> group_icons_;  // by group number; null when missing
};

// Connects a chooser to its widgets and keeps them showing its state. The widgets and the
// chooser must outlive the binding.
class FormatChooserBinding : public QObject {
  Q_OBJECT

 public:
  FormatChooserBinding(workflow::TFormatChooser& chooser, QLineEdit& field,
                       QToolButton& drop_button, FormatChooserList& list,
                       QObject* parent = nullptr);
  ~FormatChooserBinding() override;

  // Shows the chooser's state: the field's text, the list's rows, place and visibility. The
  // owner calls it after FillFormatChooser; the binding calls it after every user action.
  void Refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A widget's rectangle in the coordinates of the list's parent.
  QRect InListParent(const QWidget& widget) const;
  // The field and the drop button together: the list's left edge and width.
  QRect FieldSpan() const;
  // Tells the chooser where the field is.
  void UpdateFieldEdges();
  void HideList();
  // True for the field, the drop button and the list with everything inside them.
  bool IsChooserWidget(const QObject* object) const;

  workflow::TFormatChooser& chooser_;
  QLineEdit& field_;
  QToolButton& drop_button_;
  FormatChooserList& list_;
  bool field_pressed_ = false;         // a press on the field that its release turns into a click
  std::optional<size_t> pointer_row_;  // the row the pointer goes to once the list is placed
};

}  // namespace korvex::ui
