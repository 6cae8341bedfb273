// The delivered pictures at both scales: every picture has a twin of twice its pixels, and the
// loaders hand the windows the one that fits the screen, at the same size in layout units. The
// suite runs once more on a screen at twice the scale.
#include "ui/app/skin_pictures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <string>

#include "platform/app_paths.h"

namespace korvex::ui {
namespace {

QDir SkinFolder() {
  const std::string any = platform::DataFilePath("skin/btn_add.png");
  EXPECT_FALSE(any.empty()) << "no delivered pictures";
  return QFileInfo(QString::fromStdString(any)).dir();
}

TEST(SkinPicturesTest, EveryPictureHasATwinOfTwiceItsPixels) {
  const QDir folder = SkinFolder();
  int pictures = 0;
  for (const QFileInfo& file : folder.entryInfoList(QDir::Files)) {
    if (file.completeBaseName().endsWith("@2x")) continue;
    const QString twin = folder.filePath(file.completeBaseName() + "@2x." + file.suffix());
    SCOPED_TRACE(file.fileName().toStdString());
    ASSERT_TRUE(QFileInfo::exists(twin));
    EXPECT_EQ(QImageReader(twin).size(), QImageReader(file.filePath()).size() * 2);
    ++pictures;
  }
  EXPECT_GT(pictures, 0);
}

TEST(SkinPicturesTest, LoadersPickThePixelsForTheScreenAtTheSameLayoutSize) {
  const qreal scale = qGuiApp->devicePixelRatio();
  const QPixmap picture = SkinPicture("seek_thumb.png");
  EXPECT_EQ(picture.devicePixelRatio(), scale);
  EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(13, 23));

  const QIcon icon = SkinIcon("btn_add.png");
  for (const qreal ratio : {1.0, 2.0}) {
    const QPixmap drawn = icon.pixmap(QSize(32, 32), ratio);
    EXPECT_EQ(drawn.size(), QSize(32, 32) * ratio) << "ratio " << ratio;
  }

  EXPECT_TRUE(SkinPicture("no_such_picture.png").isNull());
  EXPECT_TRUE(SkinIcon("no_such_picture.png").isNull());
  EXPECT_TRUE(ApplicationIcon().availableSizes().contains(QSize(512, 512)));
}

}  // namespace
}  // namespace korvex::ui
