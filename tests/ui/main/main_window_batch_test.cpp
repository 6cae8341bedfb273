// Batches started from the main window and run through the progress window, as a user runs
// them: the modal progress window is shown by the Start button and closed by the run's end.
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "engine/media_probe.h"
#include "fixtures/decoded_media.h"
#include "fixtures/sample_media.h"
#include "main_window_test_support.h"
#include "ui/dialogs/progress_window.h"
#include "ui/dialogs/trim_dialog.h"
#include "workflow/global_object.h"

namespace korvex::ui {
namespace {

namespace fs = std::filesystem;
using fixtures::Sample;
using platform::DialogResult;

class MainWindowBatchTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    fs::create_directories(OutputFolder());
    window->Settings().SetFolder(workflow::FolderSetting::kOutput, OutputFolder());
  }

  std::vector<std::string> Outputs() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(OutputFolder()))
      files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
  }
};

TEST_F(MainWindowBatchTest, TwoFilesRunFromStartToTheEndThroughTheProgressWindow) {
  AddThroughDialog(
      {fixtures::SamplePath(Sample::kAviMpeg4Mp3), fixtures::SamplePath(Sample::kMp4H264Aac)});
  ASSERT_EQ(window->Jobs().Count(), 2);
  bool commands_off_while_running = false;
  RunBatch([&] {
    commands_off_while_running =
        !Find<QWidget>("btnAdd")->isEnabled() && !Find<QWidget>("btnStart")->isEnabled();
  });
  EXPECT_TRUE(commands_off_while_running);
  EXPECT_FALSE(window->ProgressWindow()->isVisible());
  EXPECT_EQ(window->Jobs().Row(0).Progress, "100%");
  EXPECT_EQ(window->Jobs().Row(1).Progress, "100%");
  EXPECT_TRUE(Find<QWidget>("btnAdd")->isEnabled());
  EXPECT_TRUE(Find<QWidget>("btnStart")->isEnabled());
  // The progress window's "open the folder" box is ticked at every show.
  EXPECT_EQ(opened_folders, std::vector<std::string>{OutputFolder()});

  const std::vector<std::string> outputs = Outputs();
  ASSERT_EQ(outputs.size(), 2u);
  for (const std::string& name : outputs) {
    const fixtures::RgbPicture picture = fixtures::DecodePicture(OutputFolder() + "/" + name, 0);
    EXPECT_GT(picture.width, 0) << name;
  }
}

// The Trim command stops the preview and shows the trim dialog on the selected row; its marks,
// confirmed with Ok, make the batch convert only that part of the source.
TEST_F(MainWindowBatchTest, ATrimmedJobConvertsTheKeptPartOnly) {
  AddThroughDialog({fixtures::SamplePath(Sample::kMkvMinute)});
  Click("imgbtnPlay");
  ASSERT_FALSE(window->Player().FileName().empty());
  workflow::TlvFilesRecord& job = window->Jobs().Record(0);
  job.TrimStart = 10'000'000;
  job.TrimDuration = 20'000'000;
  bool preview_stopped = false;
  QTimer watcher;  // the dialog is modal: it is driven from the event loop it runs
  watcher.setInterval(20);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    TfrmTrim* trim = window->TrimDialog();
    // Once the source is open and its marks shown.
    if (!trim || !trim->isVisible() || trim->findChild<QLineEdit*>("edtStart")->text().isEmpty())
      return;
    watcher.stop();
    preview_stopped = window->Player().FileName().empty();
    EXPECT_EQ(trim->findChild<QLineEdit*>("edtStart")->text(), "0:00:10");
    EXPECT_EQ(trim->findChild<QLineEdit*>("edtTrimLength")->text(), "0:00:30");
    QTest::mouseClick(trim->findChild<QAbstractButton*>("btnOk"), Qt::LeftButton);
  });
  watcher.start();
  for (QAction* action : window->EditMenu().actions()) {
    if (action->text() == "&Trim") action->trigger();
  }
  EXPECT_TRUE(preview_stopped);
  EXPECT_EQ(window->Jobs().Row(0).TrimmedLength, "20");

  RunBatch();
  const std::vector<std::string> outputs = Outputs();
  ASSERT_EQ(outputs.size(), 1u);
  engine::TMediaProbe probe;
  ASSERT_TRUE(probe.LoadFile(OutputFolder() + "/" + outputs[0])) << probe.LastErrMsg();
  engine::TFileStreamInfo info;
  probe.GetFileStreamInfo(info);
  EXPECT_NEAR(info.Duration / 1e6, 20.0, 0.5);
}

TEST_F(MainWindowBatchTest, ClosingTheMainWindowDuringABatchKeepsItRunningOnNoAndStopsItOnYes) {
  AddThroughDialog({fixtures::SamplePath(Sample::kAvi720p)});
  bool running_after_no = false;
  RunBatch([&] {
    dialogs.message_replies = {DialogResult::No};
    window->close();
    running_after_no = window->Batch().Running() && window->isVisible();
    dialogs.message_replies = {DialogResult::Yes};
    window->close();
  });
  EXPECT_TRUE(running_after_no);
  EXPECT_FALSE(window->Batch().Running());
  EXPECT_EQ(window->Converter().TasksCount(), 0);
  EXPECT_EQ(workflow::GlobalObject(), nullptr);
  EXPECT_NE(window->Jobs().Row(0).Progress, "100%");
  EXPECT_TRUE(opened_folders.empty());
  EXPECT_EQ(power_off.requests, 0);
}

}  // namespace
}  // namespace korvex::ui
