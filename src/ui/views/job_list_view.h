// The job list on screen (`lvFIles`): a read-only tree view without tree decoration showing a
// JobListModel, one whole row selected at a time, the selection kept equal to the list's.
// While the list has rows it shows its columns under a header (report style); an empty list
// shows neither, only the "drop or add files" picture in its top-left corner (list style).
// The main window reacts to its signals.
#pragma once

#include <QPixmap>
#include <QTreeView>
#include <string>
#include <vector>

#include "workflow/job_list.h"

namespace korvex::ui {

class JobListModel;

class JobListView : public QTreeView {
  Q_OBJECT

 public:
  explicit JobListView(QWidget* parent = nullptr);

  // Shows `list` through a new model owned by the view. See JobListModel about the list's
  // lifetime.
  void SetJobList(workflow::JobList& list);
  // Null until SetJobList.
  JobListModel* Model() const { return model_; }

 signals:
  // The right mouse button (or the menu key) was pressed; `global` is where the menu opens.
  void contextMenuAt(QPoint global);
  void rowDoubleClicked(int row);
  void deletePressed();
  // Local files and folders dropped from a file manager, in the order given, as the system's
  // bytes: a name that is not UTF-8 arrives as it is.
  void pathsDropped(std::vector<std::string> paths);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ShowColumns();
  void ShowListSelection(int row);
  void TakeViewSelection();

  JobListModel* model_ = nullptr;  // a child of the view
  QPixmap empty_picture_;          // null when the picture file is missing
};

}  // namespace korvex::ui
