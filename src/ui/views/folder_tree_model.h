// The folder tree of the output folder chooser: the home folder, the file system's root and a
// group of the mounted volumes at the top; below a folder its sub-folders (hidden ones left
// out), read when the folder is first expanded. Group entries have no path.
#pragma once

#include <QStandardItemModel>
#include <QString>
#include <string>

namespace korvex::ui {

class FolderTreeModel : public QStandardItemModel {
 public:
  explicit FolderTreeModel(QObject* parent = nullptr);

  // Reads the top entries afresh; the volumes come from the given mount table.
  void Reload(const std::string& mount_table);

  // The folder of an entry; empty for a group entry.
  QString PathOf(const QModelIndex& index) const;

  // The entry of a folder, reading the folders on its way from the top entry that holds it
  // (the home folder for a folder in it, else the root). Invalid when the path is not absolute.
  QModelIndex IndexOfFolder(const QString& path);

  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
};

}  // namespace korvex::ui
