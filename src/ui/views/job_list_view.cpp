#include "ui/views/job_list_view.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <algorithm>
#include <iterator>

#include "ui/app/skin_pictures.h"
#include "ui/views/job_list_model.h"
#include "ui/views/job_row_delegate.h"

namespace korvex::ui {

namespace {

// The local files and folders among dropped data; empty when there are none.
std::vector<std::string> LocalPaths(const QMimeData* mime) {
  std::vector<std::string> paths;
  if (!mime || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls()) {
    // The path's percent-encoded bytes, which keep what Qt's text could not hold.
    if (url.isLocalFile())
      paths.push_back(
          QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
  }
  return paths;
}

// A drop is taken as a copy, so that the file manager never removes what was dropped.
template <typename DragEvent>
bool AcceptAsCopy(DragEvent* event) {
  if (!(event->possibleActions() & Qt::CopyAction) || LocalPaths(event->mimeData()).empty()) {
    event->ignore();
    return false;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}

}  // namespace

JobListView::JobListView(QWidget* parent)
    : QTreeView(parent), empty_picture_(SkinPicture("lvBack.bmp")) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegate(new JobRowDelegate(this));
  header()->setSectionsMovable(false);
  header()->hide();
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
}

void JobListView::SetJobList(workflow::JobList& list) {
  if (model_) model_->List().SetObserver(nullptr);
  QItemSelectionModel* old_selection = selectionModel();
  JobListModel* old_model = model_;
  model_ = new JobListModel(list, this);
  setModel(model_);
  delete old_selection;
  delete old_model;

  connect(model_, &QAbstractItemModel::columnsInserted, this, &JobListView::ShowColumns);
  connect(model_, &QAbstractItemModel::columnsRemoved, this, &JobListView::ShowColumns);
  connect(model_, &JobListModel::selectionChanged, this, &JobListView::ShowListSelection);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &JobListView::TakeViewSelection);
  ShowColumns();
  ShowListSelection(list.Selected());
}

void JobListView::ShowColumns() {
  const int columns = model_ ? model_->columnCount() : 0;
  header()->setVisible(columns > 0);
  for (int column = 0; column < columns && column < int(std::size(workflow::kJobListColumns));
       ++column) {
    // The design width, or the caption's width where the font needs more.
    header()->resizeSection(column, std::max(workflow::kJobListColumns[column].Width,
                                             header()->sectionSizeHint(column)));
  }
  // The source's path takes the room the other columns leave, so that it is cut as little
  // as the window allows.
  if (columns > 0) {
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
  }
  viewport()->update();
}

void JobListView::ShowListSelection(int row) {
  if (row < 0) {
    clearSelection();
    return;
  }
  const QModelIndex index = model_->index(row, 0);
  selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

void JobListView::TakeViewSelection() {
  // While rows come and go the view's selection follows the list, not the user.
  if (!model_ || model_->Reshaping()) return;
  const QModelIndexList rows = selectionModel()->selectedRows();
  model_->List().Select(rows.isEmpty() ? -1 : rows.first().row());
}

void JobListView::paintEvent(QPaintEvent* event) {
  QTreeView::paintEvent(event);
  if ((model_ && model_->rowCount() > 0) || empty_picture_.isNull()) return;
  QPainter painter(viewport());
  painter.drawPixmap(0, 0, empty_picture_);
}

void JobListView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
    emit deletePressed();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Space && model_ && currentIndex().isValid()) {
    const QModelIndex check = model_->index(currentIndex().row(), 0);
    const bool checked = check.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    model_->setData(check, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

void JobListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() != Qt::LeftButton || !index.isValid()) return;
  // A double click on the check box only turns it over twice.
  const QRect box = JobRowDelegate::CheckBoxRect(visualRect(index.siblingAtColumn(0)));
  const int x = event->position().toPoint().x();
  if (x >= box.left() && x <= box.right()) return;
  emit rowDoubleClicked(index.row());
}

void JobListView::contextMenuEvent(QContextMenuEvent* event) {
  QPoint global = event->globalPos();
  if (event->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid()) {
    global = viewport()->mapToGlobal(visualRect(currentIndex()).bottomLeft());
  }
  emit contextMenuAt(global);
  event->accept();
}

void JobListView::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  viewport()->update();  // the selected row's colours depend on the focus
}

void JobListView::focusOutEvent(QFocusEvent* event) {
  QTreeView::focusOutEvent(event);
  viewport()->update();
}

void JobListView::dragEnterEvent(QDragEnterEvent* event) { AcceptAsCopy(event); }

void JobListView::dragMoveEvent(QDragMoveEvent* event) { AcceptAsCopy(event); }

void JobListView::dropEvent(QDropEvent* event) {
  if (AcceptAsCopy(event)) emit pathsDropped(LocalPaths(event->mimeData()));
}

}  // namespace korvex::ui
