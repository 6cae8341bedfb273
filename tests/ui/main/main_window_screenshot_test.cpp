// The main window as a user sees it, rendered offscreen to a picture in the build tree
// (screenshots/main_window.png), with two files listed and the format list open.
#include <QDir>
#include <QImage>
#include <QLineEdit>

#include "fixtures/sample_media.h"
#include "main_window_test_support.h"
#include "ui/views/format_chooser_view.h"
#include "ui/views/job_list_view.h"

namespace korvex::ui {
namespace {

using fixtures::Sample;

QColor PixelOf(const QImage& shot, const QWidget& window, const QWidget& widget, QPoint at) {
  return shot.pixelColor(widget.mapTo(&window, at));
}

TEST_F(MainWindowTest, ScreenshotWithTwoFilesAndTheFormatListOpen) {
  window->Settings().SetChosenFormat("H.264/MPEG-4 AVC Video (*.mp4)", 103);
  window->Chooser().ToggleGroup(1);  // the video formats shown
  AddThroughDialog(
      {fixtures::SamplePath(Sample::kAviMpeg4Mp3), fixtures::SamplePath(Sample::kMp4H264Aac)});
  QTest::mouseClick(Find<QLineEdit>("edt1"), Qt::LeftButton);
  auto* list = Find<FormatChooserList>("lst1");
  ASSERT_TRUE(list->isVisible());

  const QImage shot = window->grab().toImage();
  QDir().mkpath(KORVEX_SCREENSHOT_DIR);
  ASSERT_TRUE(shot.save(QString(KORVEX_SCREENSHOT_DIR) + "/main_window.png"));

  // The chosen format's row is drawn selected.
  ASSERT_TRUE(window->Chooser().Selected().has_value());
  const QRect row = list->RowRect(*window->Chooser().Selected());
  EXPECT_EQ(PixelOf(shot, *window, *list->viewport(), row.center() + QPoint(row.width() / 3, 0)),
            QColor(185, 204, 236));
  // Row 0 of the job list is selected, row 1 is an odd row.
  auto* jobs = Find<JobListView>("lvFIles");
  const QRect second = jobs->visualRect(jobs->model()->index(1, 2));
  EXPECT_EQ(
      PixelOf(shot, *window, *jobs->viewport(), QPoint(second.right() - 3, second.center().y())),
      QColor(226, 230, 246));
}

}  // namespace
}  // namespace korvex::ui
