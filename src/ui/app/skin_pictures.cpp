#include "ui/app/skin_pictures.h"

#include <QGuiApplication>
#include <string>

#include "platform/app_paths.h"

namespace korvex::ui {

namespace {

// The desktop icon's sizes under icons/hicolor, as the artwork tool draws them.
constexpr int kAppIconSizes[] = {16, 22, 24, 32, 48, 64, 96, 128, 256, 512};

QString DataFile(const std::string& name) {
  return QString::fromStdString(platform::DataFilePath(name));
}

// "btn_add.png" -> "btn_add@2x.png": the twin drawn at twice the pixels.
std::string TwinName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return name + "@2x";
  return name.substr(0, dot) + "@2x" + name.substr(dot);
}

bool HighDensityScreen() { return qGuiApp != nullptr && qGuiApp->devicePixelRatio() > 1.0; }

}  // namespace

QPixmap SkinPicture(const char* name) {
  const std::string file = std::string("skin/") + name;
  if (HighDensityScreen()) {
    if (const QString twin = DataFile(TwinName(file)); !twin.isEmpty()) {
      QPixmap picture(twin);
      // Twice the pixels in the same layout size.
      picture.setDevicePixelRatio(2.0);
      if (!picture.isNull()) return picture;
    }
  }
  const QString path = DataFile(file);
  return path.isEmpty() ? QPixmap() : QPixmap(path);
}

QIcon SkinIcon(const char* name) {
  const std::string file = std::string("skin/") + name;
  const QString path = DataFile(file);
  if (path.isEmpty()) return QIcon();
  QIcon icon;
  icon.addFile(path);
  // Both sizes, so that the icon picks its pixels on whichever screen shows it.
  if (const QString twin = DataFile(TwinName(file)); !twin.isEmpty()) icon.addFile(twin);
  return icon;
}

QIcon ApplicationIcon() {
  QIcon icon;
  for (const int size : kAppIconSizes) {
    const std::string side = std::to_string(size);
    const QString path =
        DataFile("icons/hicolor/" + side + "x" + side + "/apps/korvex-video-converter.png");
    if (!path.isEmpty()) icon.addFile(path, QSize(size, size));
  }
  return icon;
}

}  // namespace korvex::ui
