// The format settings dialog as the main window opens it: its three commands, and a format's
// values edited in it reaching the batch's output and korvex-convert's option records.
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "engine/media_probe.h"
#include "fixtures/sample_media.h"
#include "main_window_test_support.h"
#include "ui/dialogs/progress_window.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/views/format_chooser_view.h"
#include "workflow/format_chooser.h"

namespace korvex::ui {
namespace {

namespace fs = std::filesystem;
using fixtures::Sample;

class MainWindowSettingsTest : public MainWindowTest {
 protected:
  // Runs `open`, which shows the modal dialog; `drive` acts in it once it is shown and must
  // close it. False when the dialog never showed.
  bool InDialog(const std::function<void()>& open,
                const std::function<void(TfrmSettings&)>& drive) {
    bool shown = false;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      TfrmSettings* dialog = window->SettingsDialog();
      if (shown || !dialog || !dialog->isVisible()) return;
      shown = true;
      watcher.stop();
      dialog->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
      drive(*dialog);
      if (dialog->isVisible()) {
        ADD_FAILURE() << "the dialog stayed open";
        dialog->reject();
      }
    });
    watcher.start();
    open();
    return shown;
  }

  static void ClickIn(TfrmSettings& dialog, QWidget* widget, QPoint at) {
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {}, widget->mapTo(&dialog, at));
  }
  // Opens the dialog's format list and chooses `name`, opening its group first.
  static void ChooseFormat(TfrmSettings& dialog, const std::string& name) {
    auto* list = dialog.findChild<FormatChooserList*>("lst1");
    auto* drop = dialog.findChild<QToolButton*>("imgbtn1");
    ClickIn(dialog, drop, drop->rect().center());
    const auto& rows = dialog.Chooser().Rows();
    for (size_t row = 0; row < rows.size(); ++row) {
      list->ScrollToRow(row);
      const int y = list->RowRect(row).center().y();
      if (rows[row].text == name) return ClickIn(dialog, list->viewport(), QPoint(60, y));
      if (rows[row].info.IsGroup && rows[row].info.Collapsed) {
        ClickIn(dialog, list->viewport(), QPoint(10, y));
      }
    }
    ADD_FAILURE() << name << " is not in the list";
  }
  static void TypeAndLeave(TfrmSettings& dialog, const char* field, const char* keys) {
    auto* combo = dialog.findChild<QComboBox*>(field);
    combo->setFocus(Qt::MouseFocusReason);
    combo->lineEdit()->clear();
    QTest::keyClicks(combo, keys);
    QTest::keyClick(combo, Qt::Key_Tab);
  }

  // korvex-convert's standard output; a status other than 0 fails the test.
  static std::string Convert(const QStringList& arguments) {
    QProcess process;
    process.start(KORVEX_CONVERT, arguments);
    EXPECT_TRUE(process.waitForFinished(60'000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
  }
};

TEST_F(MainWindowSettingsTest, TheThreeSettingsCommandsOpenTheDialog) {
  const auto file_menu_settings = [this] {
    for (QAction* action : window->FileMenu().actions()) {
      if (action->text() == "Se&ttings") action->trigger();
    }
  };
  const std::function<void()> openers[] = {file_menu_settings, [this] { Click("btnSettings"); },
                                           [this] { Click("btnOptions"); }};
  for (const auto& open : openers) {
    EXPECT_TRUE(InDialog(open, [](TfrmSettings& dialog) {
      EXPECT_EQ(dialog.windowTitle(), "Settings");
      EXPECT_EQ(dialog.PendingFormatCode(), workflow::kDefaultFormatCode);
      QTest::mouseClick(dialog.findChild<QAbstractButton*>("btnCancel"), Qt::LeftButton);
    }));
  }
  // The button beside the chooser stores the main list's open groups first, so that the
  // dialog's list opens the same groups.
  window->Chooser().ToggleGroup(1);
  EXPECT_TRUE(window->Settings().GroupCollapsed(1));
  EXPECT_TRUE(InDialog([this] { Click("btnOptions"); },
                       [](TfrmSettings& dialog) {
                         EXPECT_FALSE(dialog.Chooser().Rows()[1].info.Collapsed);
                         dialog.reject();
                       }));
  EXPECT_FALSE(window->Settings().GroupCollapsed(1));
}

// AVI chosen and given a frame size and bit rates in the dialog: the main window's chooser
// shows it, the batch's output has its encoders, size and bit rate, and korvex-convert
// given the same values prints the same option records as with the dialog's settings.
TEST_F(MainWindowSettingsTest, ValuesSetInTheDialogAreWhatTheBatchConvertsWith) {
  fs::create_directories(OutputFolder());
  window->Settings().SetFolder(workflow::FolderSetting::kOutput, OutputFolder());
  ASSERT_TRUE(
      InDialog([this] { Click("btnOptions"); },
               [this](TfrmSettings& dialog) {
                 ChooseFormat(dialog, "AVI Video (*.avi)");
                 TypeAndLeave(dialog, "cmbVideoSize", "353x289");
                 TypeAndLeave(dialog, "cmbVideoBitRate", "400");
                 TypeAndLeave(dialog, "cmbAudioBitRate", "80");
                 EXPECT_EQ(dialog.findChild<QComboBox*>("cmbVideoSize")->currentText(), "352x288");
                 ASSERT_EQ(dialogs.messages.size(), 1u);
                 EXPECT_EQ(dialogs.messages[0].caption, "Input Error!");
                 QTest::mouseClick(dialog.findChild<QAbstractButton*>("btnOk"), Qt::LeftButton);
               }));
  EXPECT_EQ(Find<QLineEdit>("edt1")->text(), "AVI Video (*.avi)");
  EXPECT_EQ(window->Settings().FormatCode(), 104);

  const std::string source = fixtures::SamplePath(Sample::kAviMpeg4Mp3);
  AddThroughDialog({source});
  RunBatch();
  std::vector<fs::path> outputs;
  for (const auto& entry : fs::directory_iterator(OutputFolder())) outputs.push_back(entry.path());
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].extension(), ".avi");
  engine::TMediaProbe probe;
  ASSERT_TRUE(probe.LoadFile(outputs[0].string())) << probe.LastErrMsg();
  engine::TVideoStreamInfo video;
  probe.GetVideoStreamInfo(probe.FirstVideoStream(), video);
  EXPECT_NE(video.CodecDesc.find("mpeg4"), std::string::npos) << video.CodecDesc;
  EXPECT_EQ(video.Width, 352);
  EXPECT_EQ(video.Height, 288);
  // MP3 keeps its bit rate exactly; the video's follows how much the picture holds, so its
  // rate is checked in the option records below.
  engine::TAudioStreamInfo audio;
  probe.GetAudioStreamInfo(probe.FirstAudioStream(), audio);
  EXPECT_NE(audio.CodecDesc.find("mp3"), std::string::npos) << audio.CodecDesc;
  EXPECT_EQ(audio.BitRate, 80'000);

  const QString dry_output = QString::fromStdString(Root() + "/dry");
  const QString file = QString::fromStdString(source);
  const std::string with_dialog = Convert({"--appdata", QString::fromStdString(AppData()),
                                           "--output-dir", dry_output, "--dry-run", file});
  const std::string with_values =
      Convert({"--appdata", QString::fromStdString(Root() + "/fresh"), "--format", "104", "--size",
               "352x288", "--video-bitrate", "400", "--audio-bitrate", "80", "--output-dir",
               dry_output, "--dry-run", file});
  EXPECT_NE(with_dialog.find("FrameSize=352x288"), std::string::npos) << with_dialog;
  EXPECT_NE(with_dialog.find("VideoBitrate=400000"), std::string::npos);
  EXPECT_NE(with_dialog.find("VideoCodec=mpeg4"), std::string::npos);
  EXPECT_NE(with_dialog.find("AudioBitrate=80000"), std::string::npos);
  EXPECT_EQ(with_values, with_dialog);
}

}  // namespace
}  // namespace korvex::ui
