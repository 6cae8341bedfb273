/*
 * Draws a TFormatChooser's rows in an owner-drawn, scrolled list and keeps a read-only field, a
 * drop button and that list in step with the chooser. The list turns presses, double clicks,
 * pointer movements and keys into calls on the chooser; presses, double clicks and the Return,
 * Enter, Space and Escape keys end with the acted signal. The binding answers acted, the button's
 * clicks and the field's clicks with Refresh, which copies the chooser's field text, list
 * visibility, place and selection onto the widgets. An application-wide event filter hides an open
 * list when the user presses elsewhere, the field moves or the application goes inactive.
 */
#include "ui/views/format_chooser_view.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <algorithm>
#include <string>

#include "ui/app/skin_pictures.h"

namespace korvex::ui {

namespace {

using workflow::kChooserRowHeight;

const QColor kBackground(246, 247, 248);
const QColor kSelectedFill(185, 204, 236);
const QColor kSelectedFrame(122, 160, 218);
const QColor kFormatText(0, 0, 128);

// Offsets inside a row, from its left edge moved 3 pixels inwards and its top.
constexpr int kRowIndent = 3;
constexpr QPoint kGlyphOffset(1, 1);
constexpr QPoint kIconOffset(20, -1);
constexpr QPoint kGroupTextOffset(45, 2);
constexpr QPoint kFormatTextOffset(25, 2);
constexpr int kGlyphSize = 16;

}  // namespace

// Index 0 of glyphs_ is the collapsed picture and index 1 the expanded one, and group_icons_ is
// indexed by a group row's code; a missing picture stays a null pixmap, which DrawRow replaces
// with a style arrow or leaves out.
FormatChooserList::FormatChooserList(QWidget* parent)
    : QAbstractScrollArea(parent),
      glyphs_{SkinPicture("glyph_collapsed.png"), SkinPicture("glyph_expanded.png")},
      group_icons_{SkinPicture("group0.png"), SkinPicture("group1.png"), SkinPicture("group2.png"),
                   SkinPicture("group3.png")} {
  // A plain box frame takes its colour from WindowText, so the palette change below colours the
  // frame.
  setFrameStyle(QFrame::Box | QFrame::Plain);
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, kSelectedFrame);  // the frame
  setPalette(colours);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // One step of the scroll bar's arrows moves exactly one row.
  verticalScrollBar()->setSingleStep(kChooserRowHeight);
  // Without tracking, mouseMoveEvent would only arrive while a button is held, and hovering could
  // not move the selection.
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

void FormatChooserList::SetChooser(workflow::TFormatChooser* chooser) {
  chooser_ = chooser;
  // Reloading at once sets a scroll range for the new row count; with a null chooser the range
  // becomes 0 and only the background is painted.
  Reload();
}

void FormatChooserList::Reload() {
  UpdateScrollRange();
  viewport()->update();
}

void FormatChooserList::UpdateScrollRange() {
  const int rows = chooser_ ? static_cast<int>(chooser_->Rows().size()) : 0;
  // The list's own height: it is up to date before the viewport has followed a new geometry.
  const int page = contentsRect().height();
  verticalScrollBar()->setPageStep(page);
  // The maximum is the rows' total height less one page: 12 rows of 20 pixels in a 200-pixel list
  // give 40, while 8 rows (160 pixels) give 0, which hides the scroll bar.
  verticalScrollBar()->setRange(0, std::max(0, rows * kChooserRowHeight - page));
}

QRect FormatChooserList::RowRect(size_t row) const {
  if (!chooser_ || row >= chooser_->Rows().size()) return {};
  // Rows are placed by the scroll value: row 3 with the bar at 30 has its top at 3 × 20 − 30 = 30.
  const int top = static_cast<int>(row) * kChooserRowHeight - verticalScrollBar()->value();
  return QRect(0, top, viewport()->width(), kChooserRowHeight);
}

// Scrolls as little as needed: a row above the viewport comes to its top edge, a row below it to
// its bottom edge. In a 100-pixel viewport at value 0, row 5 spans 100–119, so the value becomes 0
// + 119 + 1 − 100 = 20 and the row shows at 80–99.
void FormatChooserList::ScrollToRow(size_t row) {
  const QRect rect = RowRect(row);
  if (rect.isNull()) return;
  QScrollBar& bar = *verticalScrollBar();
  if (rect.top() < 0) {
    bar.setValue(bar.value() + rect.top());
  } else if (rect.bottom() >= viewport()->height()) {
    bar.setValue(bar.value() + rect.bottom() + 1 - viewport()->height());
  }
}

std::optional<size_t> FormatChooserList::RowAt(QPoint point) const {
  // Without the y check a point just above the viewport would truncate to row 0, since integer
  // division rounds towards zero.
  if (!chooser_ || point.y() < 0) return std::nullopt;
  const size_t row =
      static_cast<size_t>((point.y() + verticalScrollBar()->value()) / kChooserRowHeight);
  if (row >= chooser_->Rows().size()) return std::nullopt;
  return row;
}

void FormatChooserList::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), kBackground);
  if (!chooser_) return;
  for (size_t row = 0; row < chooser_->Rows().size(); ++row) {
    const QRect rect = RowRect(row);
    // Rows wholly above or below the viewport are not drawn.
    if (rect.bottom() < 0 || rect.top() >= viewport()->height()) continue;
    DrawRow(painter, row, rect);
  }
}

void FormatChooserList::DrawRow(QPainter& painter, size_t row, const QRect& rect) const {
  const workflow::ChooserRow& item = chooser_->Rows()[row];
  const bool selected = chooser_->Selected() == row;
  if (selected) {
    painter.setPen(kSelectedFrame);
    painter.setBrush(Qt::NoBrush);
    // The fill begins one pixel inside the frame's left and top lines, so the frame stays visible
    // around it.
    painter.drawRect(rect.adjusted(1, 1, -2, -2));
    painter.fillRect(rect.adjusted(2, 2, -2, -2), kSelectedFill);
  }
  const QPoint origin = rect.topLeft() + QPoint(kRowIndent, 0);
  const int right = rect.right() - kRowIndent;
  QFont font = this->font();
  QPoint text_at = origin + kFormatTextOffset;
  painter.setPen(selected ? QColor(Qt::black) : kFormatText);
  // Group rows get a glyph, an icon and bold black text further to the right; format rows get only
  // their text, navy unless selected.
  if (item.info.IsGroup) {
    const QPixmap& glyph = glyphs_[item.info.Collapsed ? 0 : 1];
    const QRect glyph_rect(origin + kGlyphOffset, QSize(kGlyphSize, kGlyphSize));
    if (!glyph.isNull()) {
      painter.drawPixmap(glyph_rect.topLeft(), glyph);
    } else {
      QStyleOption arrow;
      arrow.initFrom(this);
      arrow.rect = glyph_rect;
      style()->drawPrimitive(
          item.info.Collapsed ? QStyle::PE_IndicatorArrowRight : QStyle::PE_IndicatorArrowDown,
          &arrow, &painter, this);
    }
    // Codes outside the four loaded icons, or a missing picture, leave no icon while the text
    // keeps its group offset.
    const int group = item.info.Code;
    if (group >= 0 && group < static_cast<int>(group_icons_.size()) &&
        !group_icons_[group].isNull()) {
      painter.drawPixmap(origin + kIconOffset, group_icons_[group]);
    }
    font.setBold(true);
    text_at = origin + kGroupTextOffset;
    painter.setPen(Qt::black);
  }
  painter.setFont(font);
  // The text runs from its offset to the right edge less the indent, ending 2 pixels above the
  // row's bottom, and is cut with an ellipsis at its end to that width.
  const QRect text_rect(text_at, QPoint(right, rect.bottom() - 2));
  const QString text = QFontMetrics(font).elidedText(QString::fromStdString(item.text),
                                                     Qt::ElideRight, text_rect.width());
  painter.drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void FormatChooserList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The page step and range depend on the list's height, so they are recomputed after every
  // resize.
  UpdateScrollRange();
}

void FormatChooserList::mousePressEvent(QMouseEvent* event) {
  const std::optional<size_t> row = RowAt(event->position().toPoint());
  if (!row) return;
  // The press's x goes to the chooser with the row; the keyboard path below passes 0 for a press
  // in the glyph column.
  chooser_->PressRow(*row, event->position().toPoint().x());
  emit acted();
}

void FormatChooserList::mouseDoubleClickEvent(QMouseEvent* event) {
  const std::optional<size_t> row = RowAt(event->position().toPoint());
  if (!row) return;
  // The second press of a double click is a press as well, after the double click.
  chooser_->DoubleClickRow(*row);
  chooser_->PressRow(*row, event->position().toPoint().x());
  emit acted();
}

void FormatChooserList::mouseMoveEvent(QMouseEvent* event) {
  const std::optional<size_t> row = RowAt(event->position().toPoint());
  // Only a move onto a row other than the selected one reaches the chooser; no acted follows, so
  // only the list is repainted.
  if (!row || chooser_->Selected() == row) return;
  chooser_->HoverRow(*row);
  viewport()->update();
}

void FormatChooserList::keyPressEvent(QKeyEvent* event) {
  if (!chooser_) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  const size_t count = chooser_->Rows().size();
  const std::optional<size_t> selected = chooser_->Selected();
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
      if (count == 0) break;
      size_t row = 0;
      if (selected) {
        // Up and Down stop at the ends: Up at row 0 stays at 0 and Down at the last of 5 rows
        // stays at 4; with nothing selected either key goes to row 0.
        row = event->key() == Qt::Key_Up ? (*selected > 0 ? *selected - 1 : 0)
                                         : std::min(*selected + 1, count - 1);
      }
      chooser_->HoverRow(row);
      ScrollToRow(row);
      viewport()->update();
      break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // As a press in the glyph column: a header opens or closes, a format is chosen.
      if (selected) chooser_->PressRow(*selected, 0);
      // acted is emitted even without a selection, so the binding refreshes either way.
      emit acted();
      break;
    case Qt::Key_Escape:
      chooser_->HideList();
      emit acted();
      break;
    default:
      // Other keys, such as Page Up and Page Down, keep the scroll area's handling and are not
      // accepted here.
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  event->accept();
}

FormatChooserBinding::FormatChooserBinding(workflow::TFormatChooser& chooser, QLineEdit& field,
                                           QToolButton& drop_button, FormatChooserList& list,
                                           QObject* parent)
    : QObject(parent), chooser_(chooser), field_(field), drop_button_(drop_button), list_(list) {
  // A read-only field without focus never shows a caret.
  field_.setReadOnly(true);
  field_.setFocusPolicy(Qt::NoFocus);
  field_.setTextMargins(4, 2, 0, 0);
  QPalette colours = field_.palette();
  colours.setColor(QPalette::Base, kBackground);
  colours.setColor(QPalette::Text, Qt::black);
  field_.setPalette(colours);

  // Without the drop picture the button shows Qt's down arrow instead.
  const QPixmap drop = SkinPicture("drop.png");
  if (drop.isNull()) {
    drop_button_.setArrowType(Qt::DownArrow);
  } else {
    drop_button_.setIcon(drop);
    drop_button_.setIconSize(drop.deviceIndependentSize().toSize());
  }
  connect(&drop_button_, &QAbstractButton::clicked, this, [this] {
    // The chooser gets the field's current top and bottom before the click, ahead of Refresh
    // reading ListTop and ListHeight.
    UpdateFieldEdges();
    chooser_.ClickDropButton();
    Refresh();
  });

  list_.SetChooser(&chooser_);
  connect(&list_, &FormatChooserList::acted, this, &FormatChooserBinding::Refresh);
  // The chooser's request is only recorded: the row's place on screen is known only once Refresh
  // has placed and scrolled the list.
  chooser_.OnMovePointerToRow = [this](size_t row) { pointer_row_ = row; };

  // The filter sees every object's events, which lets a press anywhere in the application close
  // the list.
  qApp->installEventFilter(this);
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) HideList();
          });
  Refresh();
}

FormatChooserBinding::~FormatChooserBinding() {
  qApp->removeEventFilter(this);
  // The callback is cleared so the chooser cannot write into a destroyed binding, and the list
  // stops reading the chooser.
  chooser_.OnMovePointerToRow = nullptr;
  list_.SetChooser(nullptr);
}

void FormatChooserBinding::Refresh() {
  field_.setText(QString::fromStdString(chooser_.FieldText()));
  field_.setCursorPosition(0);
  if (!chooser_.ListVisible()) {
    pointer_row_.reset();
    // Focus is moved to the drop button only if the list or a child held it, so keyboard focus
    // never stays on a hidden widget.
    const bool had_focus = list_.isAncestorOf(QApplication::focusWidget()) || list_.hasFocus();
    list_.hide();
    if (had_focus) drop_button_.setFocus();
    list_.Reload();
    return;
  }
  const QRect span = FieldSpan();
  // Left edge and width come from the field with its button; top and height come from the chooser.
  list_.setGeometry(span.left(), chooser_.ListTop(), span.width(), chooser_.ListHeight());
  list_.Reload();  // before showing, so that the scroll bar is there or not from the start
  list_.raise();
  list_.show();
  list_.setFocus();
  // Scrolling comes after Reload has set the range and before the pointer moves, so the cursor
  // lands on the row where it is now shown.
  if (const std::optional<size_t> selected = chooser_.Selected()) list_.ScrollToRow(*selected);
  if (pointer_row_) {
    QCursor::setPos(list_.viewport()->mapToGlobal(list_.RowRect(*pointer_row_).center()));
    pointer_row_.reset();
  }
}

// Mapping through global coordinates lets widgets with different parents be compared; a list
// without a parent works in global coordinates.
QRect FormatChooserBinding::InListParent(const QWidget& widget) const {
  const QPoint top_left = widget.mapToGlobal(QPoint(0, 0));
  const QWidget* parent = list_.parentWidget();
  return QRect(parent ? parent->mapFromGlobal(top_left) : top_left, widget.size());
}

QRect FormatChooserBinding::FieldSpan() const {
  // A field at x 10, 100 wide, and a button at x 110, 20 wide, give a span at x 10, 120 wide.
  return InListParent(field_).united(InListParent(drop_button_));
}

void FormatChooserBinding::UpdateFieldEdges() {
  const QRect field = InListParent(field_);
  // The bottom passed is top plus height, one past the field's last pixel row, not QRect::bottom.
  chooser_.SetFieldEdges(field.top(), field.top() + field.height());
}

void FormatChooserBinding::HideList() {
  // The filter can ask many times; a list already hidden causes no Refresh.
  if (!chooser_.ListVisible()) return;
  chooser_.HideList();
  Refresh();
}

bool FormatChooserBinding::IsChooserWidget(const QObject* object) const {
  const auto* widget = qobject_cast<const QWidget*>(object);
  return widget && (widget == &field_ || widget == &drop_button_ || widget == &list_ ||
                    field_.isAncestorOf(widget) || drop_button_.isAncestorOf(widget) ||
                    list_.isAncestorOf(widget));
}

bool FormatChooserBinding::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // Windows see the press before their widgets do: only widgets count here.
      if (mouse->button() != Qt::LeftButton || !watched->isWidgetType()) break;
      // A press on the field only marks it; the matching release inside the field makes the click.
      if (watched == &field_) field_pressed_ = true;
      // A left press on any widget but the chooser's own closes the list; other buttons are
      // ignored.
      if (!IsChooserWidget(watched)) HideList();
      break;
    }
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (watched != &field_ || mouse->button() != Qt::LeftButton || !field_pressed_) break;
      field_pressed_ = false;
      // A release outside the field, after dragging off it, is no click.
      if (!field_.rect().contains(mouse->position().toPoint())) break;
      UpdateFieldEdges();
      chooser_.ClickField();
      Refresh();
      break;
    }
    case QEvent::MouseButtonDblClick:
      if (watched != &field_ || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
        break;
      }
      // The second press of a double click is no click of its own.
      field_pressed_ = false;
      UpdateFieldEdges();
      chooser_.DoubleClickField();
      Refresh();
      break;
    case QEvent::ApplicationDeactivate:
      HideList();
      break;
    case QEvent::Move:
    case QEvent::Resize:
      // The field has moved away from the open list.
      if (watched == &field_ || watched == &drop_button_ || watched == list_.parentWidget()) {
        HideList();
      }
      break;
    default:
      break;
  }
  // Events are never consumed, so each still reaches its own widget.
  return false;
}

}  // namespace korvex::ui
