// The trim dialog as a user sees it while playing the minute-long fixture with marks at 10 s
// and 30 s, rendered offscreen to a picture in the build tree (screenshots/trim_dialog.png).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTest>
#include <memory>

#include "controls/track_bar2.h"
#include "fixtures/sample_media.h"
#include "support/fake_dialogs.h"
#include "support/temp_environment.h"
#include "ui/app/qt_main_thread.h"
#include "ui/dialogs/trim_dialog.h"
#include "workflow/app_settings.h"
#include "workflow/job_list.h"

namespace korvex::ui {
namespace {

using TrimDialogScreenshotTest = testing::TempEnvironment;

TEST_F(TrimDialogScreenshotTest, PlayingWithMarksAtTenAndThirtySeconds) {
  QtMainThread main_thread;
  testing::FakeDialogs dialogs;
  workflow::AppSettings settings(AppData() + "/korvexavimovconverter.ini");
  workflow::JobList jobs;
  workflow::JobRow row;
  row.Caption = fixtures::SamplePath(fixtures::Sample::kMkvMinute);
  row.Record = std::make_unique<workflow::TlvFilesRecord>();
  row.Record->SourceFile = row.Caption;
  row.Record->TrimStart = 10'000'000;
  row.Record->TrimDuration = 20'000'000;
  jobs.Append(std::move(row));

  TfrmTrim dialog(nullptr, jobs, dialogs, settings);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* seek_bar = dialog.findChild<controls::TTrackBar2*>("trcPreview");
  ASSERT_NE(seek_bar, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return seek_bar->PositionL() >= 3; }, 20000));
  dialog.findChild<QWidget*>("imgbtnpause")->setFocus();
  QTest::keyClick(&dialog, Qt::Key_Space);

  const QImage shot = dialog.grab().toImage();
  QDir().mkpath(KORVEX_SCREENSHOT_DIR);
  ASSERT_TRUE(shot.save(QString(KORVEX_SCREENSHOT_DIR) + "/trim_dialog.png"));

  // The kept span between the marks is orange on the range bar's blue.
  auto* range_bar = dialog.findChild<controls::TTrackBar2*>("trcPosition");
  const TrimMarks& marks = dialog.Marks();
  const QPoint kept = range_bar->mapTo(&dialog, QPoint((marks.InX() + marks.OutX()) / 2, 10));
  const QPoint outside = range_bar->mapTo(&dialog, QPoint(marks.OutX() + 40, 10));
  EXPECT_EQ(shot.pixelColor(kept * shot.devicePixelRatio()), QColor(255, 153, 0));
  EXPECT_EQ(shot.pixelColor(outside * shot.devicePixelRatio()), QColor(32, 75, 139));
}

}  // namespace
}  // namespace korvex::ui
