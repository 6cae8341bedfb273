/*
 * Checks the Qt preview window that QtPreviewWindowFactory makes. It must appear as a stay-on-top
 * top-level window, titled with the time text and sized to the picture, and it must show a copy of
 * the bitmap. Once it is closed, it reports Closed, and later Show calls bring no window back.
 */
#include "ui/media/preview_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace korvex::ui {
namespace {

// The title is the test's only handle on the factory's window; returns nullptr when no visible one
// matches.
QWidget* TopLevelTitled(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget->windowTitle() == title) return widget;
  return nullptr;
}

TEST(PreviewWindowTest, ShowsThePictureAtItsOriginWithItsTimeAndCountsAsClosedOnceClosed) {
  QtPreviewWindowFactory factory;
  const std::unique_ptr<engine::PreviewWindow> window = factory.CreatePreviewWindow(64, 48);
  engine::Bitmap24 picture(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) picture.SetPixel(x, y, 200, 40, 10);
  window->Show(picture, "00:00:01.240");

  QWidget* widget = TopLevelTitled("00:00:01.240");
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->size(), QSize(64, 48));
  EXPECT_TRUE(widget->windowFlags() & Qt::WindowStaysOnTopHint);
  // The window shows a copy: the engine may reuse its bitmap at once.
  picture.SetPixel(10, 10, 0, 0, 0);
  EXPECT_EQ(widget->grab().toImage().pixelColor(10, 10), QColor(200, 40, 10));
  EXPECT_FALSE(window->Closed());

  widget->close();
  EXPECT_TRUE(window->Closed());
  window->Show(picture, "00:00:02.000");
  EXPECT_EQ(TopLevelTitled("00:00:02.000"), nullptr);
}

}  // namespace
}  // namespace korvex::ui
