/*
 * Builds a folder tree that fills itself lazily. The top rows are home, the file system root and a
 * group of mounted volumes. Each folder item keeps its path and a fetched flag in user roles.
 * Sub-folders are listed only when canFetchMore and fetchMore are called for an item, while
 * hasChildren asks the disk so that unlisted folders can still show an expander. IndexOfFolder
 * walks down from home or the root, listing each level on its way.
 */
#include "ui/views/folder_tree_model.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QStyle>

#include "platform/app_paths.h"
#include "platform/mounts.h"

namespace korvex::ui {
namespace {

// Item roles: the folder's absolute path, and whether its sub-folders have been listed yet.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kFetchedRole = Qt::UserRole + 2;

QIcon StandardIcon(QStyle::StandardPixmap pixmap) {
  return QApplication::style()->standardIcon(pixmap);
}

QStandardItem* NewFolderItem(const QString& text, const QString& path, const QIcon& icon) {
  auto* item = new QStandardItem(icon, text);
  item->setEditable(false);
  item->setData(path, kPathRole);
  item->setData(false, kFetchedRole);
  item->setToolTip(path);
  return item;
}

// Only asks whether the iterator yields any sub-folder entry at all.
bool HasSubFolder(const QString& path) {
  QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot);
  return it.hasNext();
}

// True when `path` is `folder` or lies inside it.
bool FolderHolds(const QString& folder, const QString& path) {
  // The root holds every path; without this case the prefix tested would be "//", which matches
  // nothing.
  if (folder == "/") return true;
  return path == folder || path.startsWith(folder + "/");
}

}  // namespace

FolderTreeModel::FolderTreeModel(QObject* parent) : QStandardItemModel(parent) {}

void FolderTreeModel::Reload(const std::string& mount_table) {
  clear();
  const QString home = QDir::cleanPath(QString::fromStdString(platform::HomeFolder()));
  // When home's last component is empty, as it is for "/", the item shows the full path instead.
  appendRow(NewFolderItem(QDir(home).dirName().isEmpty() ? home : QDir(home).dirName(), home,
                          StandardIcon(QStyle::SP_DirHomeIcon)));
  appendRow(NewFolderItem(QObject::tr("File system"), "/", StandardIcon(QStyle::SP_DriveHDIcon)));
  // The volumes group has no path role, so it is never fetched, and its children are only the
  // mount points added here.
  auto* volumes =
      new QStandardItem(StandardIcon(QStyle::SP_ComputerIcon), QObject::tr("Mounted volumes"));
  volumes->setEditable(false);
  for (const std::string& point : platform::VolumeMountPoints(mount_table)) {
    const QString path = QString::fromStdString(point);
    const bool disc = platform::IsOpticalDiscPath(point, mount_table);
    volumes->appendRow(
        NewFolderItem(QDir(path).dirName(), path,
                      StandardIcon(disc ? QStyle::SP_DriveCDIcon : QStyle::SP_DriveHDIcon)));
  }
  appendRow(volumes);
}

QString FolderTreeModel::PathOf(const QModelIndex& index) const {
  return index.data(kPathRole).toString();
}

QModelIndex FolderTreeModel::IndexOfFolder(const QString& path) {
  const QString target = QDir::cleanPath(path);
  if (!QDir::isAbsolutePath(target)) return {};
  // Row 1 is the root; home at row 0 is used instead when it holds the target, so /home/u/Videos
  // with home /home/u walks only "Videos".
  QModelIndex top = index(1, 0);  // the root
  if (FolderHolds(PathOf(index(0, 0)), target)) top = index(0, 0);
  QModelIndex current = top;
  QString current_path = PathOf(top);
  // Drops the start folder and its slash; for "/" only the leading slash goes.
  const QString rest = target.mid(current_path == "/" ? 1 : current_path.size() + 1);
  for (const QString& name : rest.split('/', Qt::SkipEmptyParts)) {
    if (canFetchMore(current)) fetchMore(current);
    const QString child_path = current_path == "/" ? "/" + name : current_path + "/" + name;
    QModelIndex found;
    for (int row = 0; row < rowCount(current) && !found.isValid(); ++row) {
      if (PathOf(index(row, 0, current)) == child_path) found = index(row, 0, current);
    }
    if (!found.isValid()) {
      // A hidden folder is not listed, but the caller may still start in one.
      itemFromIndex(current)->appendRow(
          NewFolderItem(name, child_path, StandardIcon(QStyle::SP_DirIcon)));
      found = index(rowCount(current) - 1, 0, current);
    }
    current = found;
    current_path = child_path;
  }
  return current;
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const {
  // Before listing, the answer comes from the disk, so an expander shows only where a sub-folder
  // exists.
  if (canFetchMore(parent)) return HasSubFolder(PathOf(parent));
  return QStandardItemModel::hasChildren(parent);
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const {
  // An item without a path (the volumes group or the invisible root) is never fetched, and a
  // folder is fetched only once.
  return parent.isValid() && !PathOf(parent).isEmpty() && !parent.data(kFetchedRole).toBool();
}

void FolderTreeModel::fetchMore(const QModelIndex& parent) {
  QStandardItem* item = itemFromIndex(parent);
  item->setData(true, kFetchedRole);
  const QString path = PathOf(parent);
  const QFileInfoList folders =
      QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  const QIcon icon = StandardIcon(QStyle::SP_DirIcon);
  for (const QFileInfo& folder : folders) {
    item->appendRow(NewFolderItem(folder.fileName(), folder.absoluteFilePath(), icon));
  }
}

}  // namespace korvex::ui
