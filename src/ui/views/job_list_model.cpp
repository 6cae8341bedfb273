/*
 * Presents a workflow::JobList as a flat table model and relays the list's observer notices as
 * signals. Row and column counts are kept in the model rather than read from the list, so each
 * notice can be wrapped in the begin and end calls Qt needs; data, setData and headerData read the
 * list itself. Column 0 carries each job's caption as tooltip and its check box, and a check state
 * written through setData goes back to the list with SetChecked.
 */
#include "ui/views/job_list_model.h"

#include <iterator>

namespace korvex::ui {

namespace {

constexpr int kColumnCount = static_cast<int>(std::size(workflow::kJobListColumns));

// Columns 0 to 4 give caption, length, trimmed length, destination and progress; any other column
// gives an empty text.
QString ColumnText(const workflow::JobRow& row, int column) {
  switch (column) {
    case 0:
      return QString::fromStdString(row.Caption);
    case 1:
      return QString::fromStdString(row.Length);
    case 2:
      return QString::fromStdString(row.TrimmedLength);
    case 3:
      return QString::fromStdString(row.Destination);
    case 4:
      return QString::fromStdString(row.Progress);
  }
  return {};
}

}  // namespace

JobListModel::JobListModel(workflow::JobList& list, QObject* parent)
    : QAbstractTableModel(parent),
      list_(list),
      rows_(list.Count()),
      columns_(list.HasColumns() ? kColumnCount : 0) {
  // Registered last, so that no notice arrives before the counts are set.
  list_.SetObserver(this);
}

int JobListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int JobListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QVariant JobListModel::data(const QModelIndex& index, int role) const {
  // A view may ask about a row that the list has dropped before the model has told it so.
  if (!index.isValid() || index.row() >= list_.Count()) return {};
  const workflow::JobRow& row = list_.Row(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return ColumnText(row, index.column());
    case Qt::ToolTipRole:
      if (index.column() == 0) return QString::fromStdString(row.Caption);
      break;
    case Qt::CheckStateRole:
      if (index.column() == 0) return row.Checked ? Qt::Checked : Qt::Unchecked;
      break;
  }
  return {};
}

bool JobListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 ||
      index.row() >= list_.Count()) {
    return false;
  }
  // Any state other than Checked, partially checked included, unchecks the job.
  list_.SetChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
  return true;
}

Qt::ItemFlags JobListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (index.column() == 0) flags |= Qt::ItemIsUserCheckable;
  return flags;
}

QVariant JobListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columns_) return {};
  if (role == Qt::DisplayRole) return QString(workflow::kJobListColumns[section].Caption);
  return {};
}

void JobListModel::RowAdded(int row) {
  reshaping_ = true;
  // The first row after an empty spell brings the columns in before the row itself.
  if (columns_ == 0) {
    beginInsertColumns({}, 0, kColumnCount - 1);
    columns_ = kColumnCount;
    endInsertColumns();
  }
  beginInsertRows({}, row, row);
  ++rows_;
  endInsertRows();
  reshaping_ = false;
  // The model's own signal follows only once the views know the new shape and Reshaping is false
  // again.
  emit rowAdded(row);
}

void JobListModel::RowRemoved(int row) {
  reshaping_ = true;
  beginRemoveRows({}, row, row);
  --rows_;
  endRemoveRows();
  reshaping_ = false;
  emit rowRemoved(row);
}

void JobListModel::RowChanged(int row) {
  // The whole row is reported changed, from column 0 to the last column.
  emit dataChanged(index(row, 0), index(row, columns_ - 1));
  emit rowChanged(row);
}

void JobListModel::SelectionChanged(int row) { emit selectionChanged(row); }

void JobListModel::Emptied() {
  // Removing every column leaves the views without header or columns; with none present only the
  // signal is sent.
  if (columns_ > 0) {
    reshaping_ = true;
    beginRemoveColumns({}, 0, columns_ - 1);
    columns_ = 0;
    endRemoveColumns();
    reshaping_ = false;
  }
  emit emptied();
}

}  // namespace korvex::ui
