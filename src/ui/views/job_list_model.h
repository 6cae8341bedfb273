// The job list as a Qt table model: one row per job, the five columns while the list has rows
// and none while it is empty, the check box of each row in column 0. It is the list's
// observer and passes the list's notices on as signals.
#pragma once

#include <QAbstractTableModel>

#include "workflow/job_list.h"

namespace korvex::ui {

class JobListModel : public QAbstractTableModel, private workflow::JobListObserver {
  Q_OBJECT

 public:
  // Becomes the list's observer. The list keeps a plain pointer to this model: once the model
  // is gone the list must not change any more, or get another observer first.
  explicit JobListModel(workflow::JobList& list, QObject* parent = nullptr);

  workflow::JobList& List() const { return list_; }
  // True while the model passes a change of its shape (rows or columns) on to its views; a
  // view's selection changes in that time follow the list and are not the user's.
  bool Reshaping() const { return reshaping_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 signals:
  void rowAdded(int row);
  void rowRemoved(int row);
  void rowChanged(int row);
  // -1 when no row is selected.
  void selectionChanged(int row);
  void emptied();

 private:
  void RowAdded(int row) override;
  void RowRemoved(int row) override;
  void RowChanged(int row) override;
  void SelectionChanged(int row) override;
  void Emptied() override;

  workflow::JobList& list_;
  // What the views were told: the list reports a change after it happened, so the model counts
  // rows and columns of its own and tells the views in the order Qt expects.
  int rows_ = 0;
  int columns_ = 0;
  bool reshaping_ = false;
};

}  // namespace korvex::ui
