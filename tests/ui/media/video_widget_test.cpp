// The video widget paints what the player presents, pixel for pixel, keeps only the newest
// picture, and reports its size in device pixels. CTest runs these once more at a device
// pixel ratio of 2.
#include "ui/media/video_widget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <functional>
#include <thread>

namespace korvex::ui {
namespace {

using engine::SurfacePicture;
using engine::SurfaceSize;

constexpr uint32_t kBlack = 0xff000000;

// A picture whose every pixel differs from its neighbours, so that a shift or a scaling shows.
std::shared_ptr<SurfacePicture> Pattern(SurfaceSize size, uint32_t seed) {
  auto picture = std::make_shared<SurfacePicture>();
  picture->width = size.width;
  picture->height = size.height;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      picture->pixels.push_back(0xff000000 | ((x * 7 + seed) & 0xff) << 16 |
                                ((y * 13 + seed) & 0xff) << 8 | ((x + y) & 0xff));
    }
  }
  return picture;
}

std::shared_ptr<SurfacePicture> Plain(SurfaceSize size, uint32_t colour) {
  auto picture = std::make_shared<SurfacePicture>();
  picture->width = size.width;
  picture->height = size.height;
  picture->pixels.assign(static_cast<size_t>(size.width) * size.height, colour);
  return picture;
}

class VideoWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    widget_.resize(64, 48);
    widget_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget_));
  }

  // What the widget paints, one pixel per device pixel.
  QImage Shown() { return widget_.grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // The first pixel where the widget differs from `picture`, or "" when it shows it exactly.
  std::string Difference(const SurfacePicture& picture) {
    const QImage shown = Shown();
    if (shown.width() != picture.width || shown.height() != picture.height) {
      return "size " + std::to_string(shown.width()) + "x" + std::to_string(shown.height());
    }
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        if (shown.pixel(x, y) != picture.At(x, y)) {
          return "pixel " + std::to_string(x) + "," + std::to_string(y);
        }
      }
    }
    return "";
  }

  qreal Ratio() const { return widget_.devicePixelRatioF(); }

  VideoWidget widget_;
};

TEST_F(VideoWidgetTest, SizeIsInDevicePixelsAndFollowsResizing) {
  const QSize sizes[] = {{64, 48}, {321, 203}, {1, 1}, {640, 360}};
  for (QSize size : sizes) {
    widget_.resize(size);
    EXPECT_EQ(widget_.Size(),
              (SurfaceSize{qRound(size.width() * Ratio()), qRound(size.height() * Ratio())}))
        << size.width() << "x" << size.height();
  }
}

TEST_F(VideoWidgetTest, ShowsThePresentedPicturePixelForPixel) {
  const auto picture = Pattern(widget_.Size(), 0);
  widget_.Present(picture);
  EXPECT_EQ(Difference(*picture), "");
}

TEST_F(VideoWidgetTest, ShowsOnlyTheNewestOfTwoPresentedPictures) {
  const auto second = Pattern(widget_.Size(), 100);
  widget_.Present(Pattern(widget_.Size(), 0));
  widget_.Present(second);
  EXPECT_EQ(Difference(*second), "");
}

TEST_F(VideoWidgetTest, IsBlackBeforeAnyPictureAndAfterClear) {
  const auto black = Plain(widget_.Size(), kBlack);
  EXPECT_EQ(Difference(*black), "");
  widget_.Present(Pattern(widget_.Size(), 0));
  widget_.Clear();
  EXPECT_EQ(Difference(*black), "");
}

// A picture presented by another thread reaches the screen without anyone asking for a
// repaint on the GUI thread.
TEST_F(VideoWidgetTest, RepaintsForAPicturePresentedByAnotherThread) {
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  QCoreApplication::processEvents();
  widget_.installEventFilter(&counter);
  std::thread presenter([&] { widget_.Present(Pattern(widget_.Size(), 0)); });
  presenter.join();
  EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }));
  widget_.removeEventFilter(&counter);
}

// Until the player sends a picture of the new size, the last one is fitted into the widget
// with its shape kept and black bands beside it.
TEST_F(VideoWidgetTest, FitsAPictureOfTheSizeBeforeAResize) {
  constexpr uint32_t kRed = 0xffff0000;
  widget_.Present(Plain(widget_.Size(), kRed));
  widget_.resize(128, 48);
  const QImage shown = Shown();
  const int width = shown.width(), middle = shown.height() / 2;
  EXPECT_EQ(shown.pixel(width / 2, middle), kRed);
  EXPECT_EQ(shown.pixel(0, middle), kBlack);
  EXPECT_EQ(shown.pixel(width - 1, middle), kBlack);
  EXPECT_EQ(shown.pixel(width / 4 - 1, middle), kBlack);
  EXPECT_EQ(shown.pixel(width / 4 + 1, middle), kRed);
}

}  // namespace
}  // namespace korvex::ui
