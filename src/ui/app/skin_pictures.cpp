#include "ui/app/skin_pictures.h"

#include <string>

#include "platform/app_paths.h"

namespace korvex::ui {

namespace {

QString DataFile(const std::string& name) {
  return QString::fromStdString(platform::DataFilePath(name));
}

}  // namespace

QPixmap SkinPicture(const char* name) {
  const QString path = DataFile(std::string("skin/") + name);
  return path.isEmpty() ? QPixmap() : QPixmap(path);
}

QIcon SkinIcon(const char* name) {
  const QString path = DataFile(std::string("skin/") + name);
  return path.isEmpty() ? QIcon() : QIcon(path);
}

QIcon ApplicationIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    const std::string side = std::to_string(size);
    const QString path =
        DataFile("icons/hicolor/" + side + "x" + side + "/apps/korvex-video-converter.png");
    if (!path.isEmpty()) icon.addFile(path, QSize(size, size));
  }
  return icon;
}

}  // namespace korvex::ui
