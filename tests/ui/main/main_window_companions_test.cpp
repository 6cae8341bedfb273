// The Preference and file information dialogs opened from the main window as a user opens
// them, and what their settings change afterwards: the snapshot the preview saves and the
// number of files the next batch converts at once.
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "fixtures/sample_media.h"
#include "main_window_test_support.h"
#include "ui/dialogs/file_info_dialog.h"
#include "ui/dialogs/preference_dialog.h"
#include "ui/dialogs/progress_window.h"
#include "ui/main/main_window_preview.h"
#include "ui/views/job_list_view.h"
#include "workflow/preferences.h"
#include "workflow/snapshot_pair.h"

namespace korvex::ui {
namespace {

namespace fs = std::filesystem;
using fixtures::Sample;

// Fixture with helpers that drive modal dialogs from a polling timer, because a modal dialog's own
// event loop holds the test inside `start` until the dialog closes.
class MainWindowCompanionsTest : public MainWindowTest {
 protected:
  // Runs `start`, which opens a modal dialog; `inside` runs once `dialog()` shows, from the
  // dialog's own event loop, and must close it. False when the dialog never showed.
  static bool InModal(const std::function<QDialog*()>& dialog,
                      const std::function<void(QDialog&)>& inside,
                      const std::function<void()>& start) {
    bool shown = false;
    QTimer watcher;
    // Polls every 20 ms; the timeouts are delivered by the nested event loop the modal dialog
    // runs, which is how `inside` gets to run while `start` has not returned.
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      QDialog* shown_dialog = dialog();
      // Before the dialog exists or while it is still hidden, the tick does nothing and polling
      // goes on.
      if (!shown_dialog || !shown_dialog->isVisible()) return;
      // Stopped before `inside` runs, so that clicks and waits inside it, which process events,
      // cannot deliver another tick and run `inside` a second time.
      watcher.stop();
      shown = true;
      inside(*shown_dialog);
    });
    watcher.start();
    // Returns once the modal loop ends, or at once when no dialog opens, so `shown` is final when
    // it is read.
    start();
    return shown;
  }
  bool InPreference(const std::function<void(QDialog&)>& inside) {
    return InModal([this] { return window->PreferenceDialog(); }, inside,
                   [this] { Click("menubtnPreference"); });
  }
  static void ClickIn(QDialog& dialog, const char* name) {
    auto* button = dialog.findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    // Pressed 8 pixels in from the left edge at half height, a point that lies on the button even
    // when it is narrow.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
  }
  // Matches the action text exactly, with its mnemonic ampersand, for example "Video
  // &Information"; each action with that text is triggered.
  void TriggerEditItem(const QString& text) {
    for (QAction* action : window->EditMenu().actions()) {
      if (action->text() == text) action->trigger();
    }
  }
};

TEST_F(MainWindowCompanionsTest, ASnapshotFollowsThePreferencesSetBefore) {
  const std::string folder = Home() + "/my snapshots";
  fs::create_directories(folder);
  dialogs.folder_replies.push_back(folder);
  ASSERT_TRUE(InPreference([](QDialog& dialog) {
    ClickIn(dialog, "btnBrows");
    ClickIn(dialog, "ckSmallSize");  // full size only
    ClickIn(dialog, "ckBmp");        // JPEG only
    dialog.findChild<QSlider*>("trcCmp")->setValue(90);
    ClickIn(dialog, "btnOk");
  }));
  // Read back after OK, so the dialog's values have reached the settings.
  EXPECT_EQ(window->Settings().Folder(workflow::FolderSetting::kSnapshot), folder);
  EXPECT_EQ(window->Settings().JpgQuality(), 90);

  AddThroughDialog({fixtures::SamplePath(Sample::kMkvMinute)});
  Click("imgbtnPlay");
  // The snapshot needs a shown picture, so the test waits up to 20 s for the first one.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window->Player().PlaybackStatistics().shown > 0; }, 20000));
  Click("imgbtnSnap");
  // Exactly one file is expected: the full-size JPEG, since small size and BMP were clicked off in
  // the dialog.
  std::vector<std::string> saved;
  for (const auto& entry : fs::directory_iterator(folder))
    saved.push_back(entry.path().filename().string());
  EXPECT_EQ(saved, std::vector<std::string>{workflow::kSnapshotFullJpg});
  EXPECT_EQ(opened_folders, std::vector<std::string>{folder});
}

TEST_F(MainWindowCompanionsTest, TheNumberOfFilesAtOnceIsUsedByTheNextBatch) {
  // Capped by what the workflow allows, so where only 1 file at once is allowed, the test sets 1.
  const int at_once = std::min(2, workflow::MostFilesAtOnce());
  ASSERT_TRUE(InPreference([at_once](QDialog& dialog) {
    dialog.findChild<QSpinBox*>("spedFilesAtOnce")->setValue(at_once);
    ClickIn(dialog, "btnOk");
  }));
  EXPECT_EQ(window->Settings().Simultaneous(), at_once);

  fs::create_directories(OutputFolder());
  window->Settings().SetFolder(workflow::FolderSetting::kOutput, OutputFolder());
  AddThroughDialog(
      {fixtures::SamplePath(Sample::kMkvVideoOnly), fixtures::SamplePath(Sample::kWavTone)});
  RunBatch();
  // The batch itself reports the count it ran with, not only the settings.
  EXPECT_EQ(window->Batch().Simultaneous(), at_once);
  EXPECT_EQ(window->Jobs().Row(0).Progress, "100%");
  EXPECT_EQ(window->Jobs().Row(1).Progress, "100%");
}

TEST_F(MainWindowCompanionsTest, VideoInformationShowsTheSelectedRowAndStopsThePreview) {
  AddThroughDialog(
      {fixtures::SamplePath(Sample::kAviMpeg4Mp3), fixtures::SamplePath(Sample::kMp4H264Aac)});
  // Row 1 is the MP4 file, whose format and frame rate the dialog must show.
  window->Jobs().Select(1);
  Click("imgbtnPlay");
  ASSERT_FALSE(window->Player().FileName().empty());
  const auto file_info = [this] { return window->FileInfoDialog(); };
  bool preview_stopped = false;
  ASSERT_TRUE(InModal(
      file_info,
      [&](QDialog& dialog) {
        // Read while the dialog is up, which shows the preview stopped before the dialog opened.
        preview_stopped = window->Player().FileName().empty();
        EXPECT_EQ(dialog.findChild<QLineEdit*>("edtFormat")->text(), "mov,mp4,m4a,3gp,3g2,mj2");
        EXPECT_EQ(dialog.findChild<QLineEdit*>("edtFrameRate")->text(), "29.97 (30000/1001)");
        // This button closes the dialog; the second opening below closes it with Escape instead.
        ClickIn(dialog, "btn1");
      },
      [this] { TriggerEditItem("Video &Information"); }));
  EXPECT_TRUE(preview_stopped);
  // After the dialog closes, its converter has no tasks left.
  EXPECT_EQ(window->FileInfoDialog()->Converter().TasksCount(), 0);

  // The row's context menu offers the same item.
  window->Jobs().Select(0);
  ASSERT_TRUE(InModal(
      file_info,
      [](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit*>("edtFormat")->text(), "avi");
        QTest::keyClick(&dialog, Qt::Key_Escape);
      },
      [this] {
        auto* list = Find<JobListView>("lvFIles");
        // Emitting the view's signal at a point inside the list opens the Edit menu as the row's
        // context menu.
        emit list->contextMenuAt(list->mapToGlobal(QPoint(20, 20)));
        QMenu& menu = window->EditMenu();
        // Waits until the menu is exposed, so that `actionGeometry` gives a place the click can
        // hit.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        for (QAction* action : menu.actions()) {
          if (action->text() == "Video &Information") {
            ASSERT_TRUE(action->isEnabled());
            QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
          }
        }
      }));
  EXPECT_EQ(window->FileInfoDialog()->Converter().TasksCount(), 0);
}

}  // namespace
}  // namespace korvex::ui
