// Paints every picture of the application and writes it under the given data folder:
//   korvex-draw-artwork DATA_FOLDER
// The written files are kept in the source tree; run this after changing a drawing.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdio>

#include "pictures.h"

namespace {

bool Write(const QString& folder, const QString& name, const QImage& image) {
  const QString path = folder + "/" + name;
  QDir().mkpath(QFileInfo(path).path());
  const bool saved = name.endsWith(".bmp") ? image.convertToFormat(QImage::Format_RGB888).save(path)
                     : name.endsWith(".jpg") ? image.save(path, "JPEG", 92)
                                             : image.save(path, "PNG");
  if (!saved) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: korvex-draw-artwork DATA_FOLDER\n");
    return 2;
  }
  using namespace korvex::artwork;
  const QString data = QString::fromLocal8Bit(argv[1]);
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
  for (int size : {16, 32, 48, 64, 128, 256}) {
    ok &= Write(data, QString("icons/hicolor/%1x%1/apps/korvex-video-converter.png").arg(size),
                AppIcon(size));
  }
  return ok ? 0 : 1;
}
