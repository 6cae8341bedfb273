// The splash window takes its picture's size, stays empty at the design size without one, and
// hides itself at the first tick at which the main window is visible.
#include "ui/dialogs/splash_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <string>

#include "engine/bitmap/jpeg_file.h"
#include "support/temp_environment.h"

namespace korvex::ui {
namespace {

class SplashWindowTest : public testing::TempEnvironment {};

// Each case builds a fresh splash under one parent: the 64x40 JPEG sets the window to its own
// size, while an empty path, a missing file and a text file leave no pixmap and the 399x239 size.
TEST_F(SplashWindowTest, TakesThePictureSizeOrStaysEmptyAtTheDesignSize) {
  engine::WriteJpegFile(engine::Bitmap24(64, 40), Root() + "/small.jpg", 90);
  WriteFile(Root() + "/broken.jpg", "not a picture");
  const struct {
    std::string path;
    QSize size;
    bool picture;
  } cases[] = {
      {Root() + "/small.jpg", {64, 40}, true},
      {TfrmCover::DeliveredPicture(), {399, 239}, true},
      {"", {399, 239}, false},
      {Root() + "/missing.jpg", {399, 239}, false},
      {Root() + "/broken.jpg", {399, 239}, false},
  };
  QWidget main_window;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TfrmCover splash(&main_window, c.path);
    splash.show();
    EXPECT_EQ(splash.size(), c.size);
    EXPECT_EQ(!splash.Cover().pixmap().isNull(), c.picture);
    // Only a loaded picture has a size worth comparing.
    if (c.picture) {
      EXPECT_EQ(splash.Cover().pixmap().size(), c.size);
    }
  }
}

TEST_F(SplashWindowTest, HidesOnlyOnceTheMainWindowIsVisible) {
  QWidget main_window;
  TfrmCover splash(&main_window);
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
  splash.ShowAtOnce();
  EXPECT_EQ(splash.geometry().center(),
            QGuiApplication::primaryScreen()->availableGeometry().center());
  EXPECT_EQ(splash.Timer().interval(), 2000);
  EXPECT_TRUE(splash.Timer().isActive());

  // OnTimer is called directly: the first tick, with the main window hidden, must leave the splash
  // up; the tick after show hides it and stops the timer.
  splash.OnTimer();
  EXPECT_TRUE(splash.isVisible());
  main_window.show();
  splash.OnTimer();
  EXPECT_FALSE(splash.isVisible());
  EXPECT_FALSE(splash.Timer().isActive());
}

TEST_F(SplashWindowTest, TheTimerEndsTheSplash) {
  QWidget main_window;
  TfrmCover splash(&main_window);
  // A 1 ms interval lets the real timer fire within qWaitFor's wait, proving the timer is wired to
  // the tick, which the direct calls above do not.
  splash.Timer().setInterval(1);
  splash.show();
  main_window.show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !splash.isVisible(); }));
}

}  // namespace
}  // namespace korvex::ui
