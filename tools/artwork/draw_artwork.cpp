// Paints every picture of the application and writes it under the given data folder:
//   korvex-draw-artwork DATA_FOLDER
// The written files are kept in the source tree; run this after changing a drawing. Every
// picture is drawn twice: at its size, and as a twin at twice the pixels whose name carries
// "@2x", which Qt picks on screens at twice the scale. The desktop icon comes in every size the
// icon theme asks for instead.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdio>

#include "pictures.h"

namespace {

// The icon theme's sizes of the desktop icon, from a panel's smallest to a software centre's
// largest; the doubles of the small ones serve screens at twice the scale.
constexpr int kAppIconSizes[] = {16, 22, 24, 32, 48, 64, 96, 128, 256, 512};

// "skin/btn_add.png" drawn at twice the scale goes to "skin/btn_add@2x.png".
QString NameAtScale(const QString& name, int scale) {
  if (scale == 1) return name;
  const qsizetype dot = name.lastIndexOf('.');
  return name.left(dot) + QString("@%1x").arg(scale) + name.mid(dot);
}

bool Write(const QString& folder, const QString& name, const QImage& image) {
  const QString path = folder + "/" + NameAtScale(name, korvex::artwork::DrawingScale());
  QDir().mkpath(QFileInfo(path).path());
  const bool saved = name.endsWith(".bmp") ? image.convertToFormat(QImage::Format_RGB888).save(path)
                     : name.endsWith(".jpg") ? image.save(path, "JPEG", 92)
                                             : image.save(path, "PNG");
  if (!saved) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return saved;
}

// Every picture of the windows, at the current drawing scale.
bool DrawPictures(const QString& data) {
  using namespace korvex::artwork;
  bool ok = true;
  ok &= Write(data, "skin/lvBack.bmp", EmptyListHint());
  ok &= Write(data, "skin/avimovcover.jpg", SplashCover());
  for (int group = 0; group < 4; ++group) {
    ok &= Write(data, QString("skin/group%1.png").arg(group), GroupIcon(group));
  }
  ok &= Write(data, "skin/glyph_collapsed.png", ExpandGlyph(false));
  ok &= Write(data, "skin/glyph_expanded.png", ExpandGlyph(true));
  for (const char* name : {"add", "remove", "clear", "settings", "edit", "start"}) {
    ok &= Write(data, QString("skin/btn_%1.png").arg(name), ToolbarButton(name));
  }
  ok &= Write(data, "skin/btn_start_big.png", StartBigButton());
  for (const char* name : {"prev", "play", "pause", "stop", "next", "snap", "mute0", "mute1"}) {
    ok &= Write(data, QString("skin/btn_%1.png").arg(name), PreviewButton(name));
  }
  for (const char* site :
       {"facebook", "google", "twitter", "delicious", "digg", "stumbleupon", "reddit"}) {
    ok &= Write(data, QString("skin/share_%1.png").arg(site), ShareIcon(site));
  }
  ok &= Write(data, "skin/drop.png", DropGlyph());
  ok &= Write(data, "skin/seek_track.png", SeekTrack());
  ok &= Write(data, "skin/seek_thumb.png", SeekThumb());
  ok &= Write(data, "skin/mark_in.png", RangeMark(true));
  ok &= Write(data, "skin/mark_out.png", RangeMark(false));
  return ok;
}

bool DrawAppIcons(const QString& data) {
  bool ok = true;
  for (const int size : kAppIconSizes) {
    ok &= Write(data, QString("icons/hicolor/%1x%1/apps/korvex-video-converter.png").arg(size),
                korvex::artwork::AppIcon(size));
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: korvex-draw-artwork DATA_FOLDER\n");
    return 2;
  }
  const QString data = QString::fromLocal8Bit(argv[1]);
  bool ok = true;
  for (const int scale : {1, 2}) {
    korvex::artwork::SetDrawingScale(scale);
    ok &= DrawPictures(data);
  }
  korvex::artwork::SetDrawingScale(1);
  ok &= DrawAppIcons(data);
  return ok ? 0 : 1;
}
