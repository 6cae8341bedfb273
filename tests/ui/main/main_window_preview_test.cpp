// The main window's preview on real fixture files, with SDL's dummy sound device.
#include "ui/main/main_window_preview.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "controls/track_bar2.h"
#include "fixtures/sample_media.h"
#include "main_window_test_support.h"
#include "ui/media/video_widget.h"
#include "ui/views/job_list_view.h"
#include "workflow/snapshot_pair.h"

namespace korvex::ui {
namespace {

using fixtures::Sample;
using fixtures::SamplePath;

class MainWindowPreviewTest : public MainWindowTest {
 protected:
  static bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }
  std::string Text(const char* label) { return Find<QLabel>(label)->text().toStdString(); }
  bool Enabled(const char* name) { return Find<QWidget>(name)->isEnabled(); }
  controls::TTrackBar2& Bar(const char* name) { return *Find<controls::TTrackBar2>(name); }
  engine::TMediaPlayer& Player() { return window->Player(); }
  MainPreview& Preview() { return window->Preview(); }
  // Adds the files and plays the first one, waiting until its first picture is shown.
  void AddAndPlay(const std::vector<std::string>& paths) {
    AddThroughDialog(paths);
    Click("imgbtnPlay");
    ASSERT_TRUE(WaitFor([&] { return Player().PlaybackStatistics().shown > 0; }))
        << Player().LastErrMsg();
  }
  // The button states as Play, Pause, Stop, Snap.
  std::vector<bool> Buttons() {
    return {Enabled("imgbtnPlay"), Enabled("imgbtnPause"), Enabled("imgbtnStop"),
            Enabled("imgbtnSnap")};
  }
  // Whether the picture area is black all over.
  bool ShowsNothing() {
    const QImage shown = Find<QWidget>("imgPreview")->grab().toImage();
    for (int y = 0; y < shown.height(); y += 4)
      for (int x = 0; x < shown.width(); x += 4)
        if (qGray(shown.pixel(x, y)) > 16) return false;
    return true;
  }
  // Threads of this process now.
  static int ThreadCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
      ++count;
    return count;
  }
  const std::vector<bool> kPlaying{false, true, true, true};
  const std::vector<bool> kAtRest{true, false, false, false};
};

TEST_F(MainWindowPreviewTest, PlayWithAnEmptyListAddsThenPlaysTheFirstAddedFile) {
  const std::string minute = SamplePath(Sample::kMkvMinute);
  dialogs.open_files_replies.push_back({minute, SamplePath(Sample::kAviMpeg4Mp3)});
  Click("imgbtnPlay");
  ASSERT_EQ(window->Jobs().Count(), 2);
  EXPECT_EQ(window->Jobs().Selected(), 0);
  EXPECT_EQ(Player().FileName(), minute);
  EXPECT_EQ(Text("lblPTS"), "0:01:00");
  EXPECT_EQ(Buttons(), kPlaying);
  EXPECT_FALSE(Enabled("imgbtnPre"));
  EXPECT_TRUE(Enabled("imgbtnNext"));
  EXPECT_TRUE(Enabled("trcPreview"));
  EXPECT_EQ(Bar("trcPreview").Max(), Bar("trcPreview").width());
  EXPECT_TRUE(Find<QPlainTextEdit>("mmoLog")->toPlainText().contains(
      QRegularExpression("duration: 60\\.0\\d*, frame size: 160x120")))
      << Find<QPlainTextEdit>("mmoLog")->toPlainText().toStdString();
  EXPECT_TRUE(WaitFor([&] { return Text("lblTime") == "0:00:01"; })) << Text("lblTime");
}

// A dialog closed without files leaves no request behind: a later Add only adds.
TEST_F(MainWindowPreviewTest, PlayWithAnEmptyListAndACancelledAddPlaysNothingLater) {
  dialogs.open_files_replies.push_back({});
  Click("imgbtnPlay");
  AddThroughDialog({SamplePath(Sample::kMkvMinute)});
  EXPECT_EQ(window->Jobs().Count(), 1);
  EXPECT_EQ(Player().FileName(), "");
  EXPECT_EQ(Buttons(), kAtRest);
}

// The end closes the file as Stop does: no playback thread stays, no picture stays shown, the
// panel is at rest; Play opens the file again from its start.
TEST_F(MainWindowPreviewTest, TheEndClosesTheFileAndPlayOpensItAgain) {
  const std::string clip = SamplePath(Sample::kAviMpeg4Mp3);  // 2 s
  const int threads_at_rest = ThreadCount();
  AddAndPlay({clip});
  EXPECT_GT(ThreadCount(), threads_at_rest);
  ASSERT_TRUE(WaitFor([&] { return Preview().Stopped() && Player().FileName().empty(); }));
  EXPECT_EQ(Buttons(), kAtRest);
  EXPECT_FALSE(Enabled("trcPreview"));
  EXPECT_EQ(Bar("trcPreview").PositionL(), 0);
  EXPECT_TRUE(WaitFor([&] { return ThreadCount() <= threads_at_rest; }))
      << ThreadCount() << " threads, " << threads_at_rest << " before playing";
  QTest::qWait(200);
  EXPECT_EQ(Text("lblTime"), "00:00:00");
  EXPECT_EQ(Text("lblPTS"), "00:00:00");
  EXPECT_TRUE(ShowsNothing()) << "the last picture stayed";

  Click("imgbtnPlay");
  EXPECT_EQ(Player().FileName(), clip);
  EXPECT_EQ(Buttons(), kPlaying);
  EXPECT_FALSE(Player().Paused());
  EXPECT_EQ(Text("lblPTS"), "0:00:02");
  EXPECT_TRUE(WaitFor([&] { return Player().CurrentPosition() > 500'000; }));
}

// With a file paused, a double click on another row (or Previous and Next) plays that row;
// Play on the paused file's own row resumes it where it was.
TEST_F(MainWindowPreviewTest, ChoosingAnotherRowWhilePausedPlaysThatRow) {
  const std::string first = SamplePath(Sample::kMkvMinute);
  const std::string second = SamplePath(Sample::kAviMpeg4Mp3);
  AddAndPlay({first, second});
  ASSERT_TRUE(WaitFor([&] { return Player().CurrentPosition() >= 1'000'000; }));
  Click("imgbtnPause");
  const int64_t paused_at = Player().CurrentPosition();
  Click("imgbtnPlay");  // the same row: resumed, not opened again
  EXPECT_FALSE(Player().Paused());
  EXPECT_GE(Player().CurrentPosition(), paused_at - 100'000);

  Click("imgbtnPause");
  window->Jobs().Select(1);
  emit Find<JobListView>("lvFIles")->rowDoubleClicked(1);
  EXPECT_EQ(Player().FileName(), second);
  EXPECT_FALSE(Player().Paused());
  EXPECT_FALSE(Preview().PausedFlag());
  EXPECT_EQ(Buttons(), kPlaying);
  EXPECT_EQ(Text("lblPTS"), "0:00:02");

  ASSERT_TRUE(WaitFor([&] { return Player().PlaybackStatistics().shown > 0; }));
  Click("imgbtnPause");
  Click("imgbtnPre");
  EXPECT_EQ(Player().FileName(), first);
  EXPECT_FALSE(Player().Paused());
  EXPECT_TRUE(WaitFor([&] { return Player().PlaybackStatistics().shown > 0; }));
}

// A file whose name is not UTF-8, given on the command line, plays in the preview.
TEST_F(MainWindowPreviewTest, AFileNamedWithBytesThatAreNotUtf8Plays) {
  const std::string clip = Root() + "/clip_\xff\xfe_latin1_caf\xe9.avi";
  std::filesystem::copy_file(SamplePath(Sample::kAviMpeg4Mp3), clip);
  window->AddDroppedPaths(std::vector<std::string>{clip});
  ASSERT_EQ(window->Jobs().Count(), 1);
  EXPECT_EQ(window->Jobs().Record(0).SourceFile, clip);
  Click("imgbtnPlay");
  EXPECT_EQ(Player().FileName(), clip) << Player().LastErrMsg();
  EXPECT_TRUE(WaitFor([&] { return Player().PlaybackStatistics().shown > 2; }))
      << Player().LastErrMsg();
}

TEST_F(MainWindowPreviewTest, PreviousAndNextStopAtTheListsEnds) {
  const std::string first = SamplePath(Sample::kAviMpeg4Mp3);
  const std::string second = SamplePath(Sample::kMkvMinute);
  AddThroughDialog({first, second});
  window->Jobs().Select(0);
  Preview().Previous();
  EXPECT_EQ(Player().FileName(), "");  // nothing above row 0

  Preview().Next();
  EXPECT_EQ(window->Jobs().Selected(), 1);
  EXPECT_EQ(Player().FileName(), second);
  EXPECT_TRUE(Enabled("imgbtnPre"));
  EXPECT_FALSE(Enabled("imgbtnNext"));
  Preview().Next();  // nothing below the last row
  EXPECT_EQ(window->Jobs().Selected(), 1);
  EXPECT_EQ(Player().FileName(), second);

  Click("imgbtnPre");
  EXPECT_EQ(window->Jobs().Selected(), 0);
  EXPECT_EQ(Player().FileName(), first);
}

TEST_F(MainWindowPreviewTest, PauseThenStopReturnThePanelToRest) {
  AddAndPlay({SamplePath(Sample::kMkvMinute)});
  Click("imgbtnPause");
  EXPECT_TRUE(Player().Paused());
  EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, true, true}));
  Click("imgbtnPlay");  // resumes, opens nothing
  EXPECT_FALSE(Player().Paused());
  EXPECT_EQ(Buttons(), kPlaying);

  Click("imgbtnStop");
  EXPECT_EQ(Player().FileName(), "");
  EXPECT_EQ(Buttons(), kAtRest);
  EXPECT_FALSE(Enabled("trcPreview"));
  EXPECT_EQ(Text("lblTime"), "00:00:00");
  EXPECT_EQ(Text("lblPTS"), "00:00:00");
}

TEST_F(MainWindowPreviewTest, ADoubleClickPlaysTheRow) {
  AddThroughDialog({SamplePath(Sample::kAviMpeg4Mp3), SamplePath(Sample::kMkvMinute)});
  window->Jobs().Select(1);
  emit Find<JobListView>("lvFIles")->rowDoubleClicked(1);
  EXPECT_EQ(Player().FileName(), SamplePath(Sample::kMkvMinute));
  EXPECT_EQ(Buttons(), kPlaying);
}

// Paused, so that only the seek moves the picture. The thumb is dragged to the middle of the bar
// and let go there: the shown picture is then the one of about half the file's time (the clip
// has a key frame every second).
TEST_F(MainWindowPreviewTest, DraggingTheSeekBarMovesPlaybackToThatPlace) {
  AddAndPlay({SamplePath(Sample::kMkvMinute)});
  Click("imgbtnPause");
  controls::TTrackBar2& bar = Bar("trcPreview");
  const int middle = (bar.width() - 6) / 2;
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(10, 12));
  EXPECT_TRUE(Preview().Dragging());
  QMouseEvent move(QEvent::MouseMove, QPointF(middle, 12), bar.mapToGlobal(QPointF(middle, 12)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&bar, &move);
  EXPECT_NEAR(bar.PositionL(), bar.Max() / 2, 1);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(middle, 12));

  int64_t shown = -1;
  EXPECT_TRUE(WaitFor([&] {
    Player().CurrentFrame(shown);
    return shown >= 28'000'000 && shown <= 31'000'000;
  })) << shown;
  EXPECT_TRUE(WaitFor([&] { return !Preview().Dragging(); }));
  EXPECT_TRUE(WaitFor([&] { return Text("lblTime") == "0:00:30"; })) << Text("lblTime");
}

TEST_F(MainWindowPreviewTest, PageKeysOnTheSeekBarSeekATenthOfTheFileAndTheVolumeBarSteps) {
  AddAndPlay({SamplePath(Sample::kMkvMinute)});
  Click("imgbtnPause");
  controls::TTrackBar2& bar = Bar("trcPreview");
  bar.setFocus();
  QTest::keyClick(&bar, Qt::Key_PageUp);
  QTest::keyClick(&bar, Qt::Key_PageUp);
  EXPECT_EQ(bar.PositionL(), 2 * (bar.Max() / 10));
  int64_t shown = -1;
  EXPECT_TRUE(WaitFor([&] {
    Player().CurrentFrame(shown);
    return shown >= 10'000'000 && shown <= 13'000'000;
  })) << shown;
  EXPECT_TRUE(WaitFor([&] { return !Preview().Dragging(); }));

  controls::TTrackBar2& volume = Bar("trcVolume");
  volume.SetPositionL(64);
  volume.setFocus();
  QTest::keyClick(&volume, Qt::Key_PageDown);
  QTest::keyClick(&volume, Qt::Key_Down);
  EXPECT_EQ(volume.PositionL(), 47);
  EXPECT_EQ(window->Settings().PlayerVolume(), 47);
  EXPECT_EQ(Player().AudioVolume(), 47);
}

TEST_F(MainWindowPreviewTest, SpaceTogglesPlaybackAndArrowsStepFiveSeconds) {
  AddAndPlay({SamplePath(Sample::kMkvMinute)});
  // Shortcuts work in the active window only.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QWidget* picture = Find<QWidget>("imgPreview");
  picture->setFocus();
  QTest::keyClick(picture, Qt::Key_Space);
  EXPECT_TRUE(Preview().PausedFlag());
  EXPECT_TRUE(Player().Paused());
  QTest::keyClick(picture, Qt::Key_Right);
  ASSERT_TRUE(WaitFor([&] { return Player().CurrentPosition() >= 4'000'000; }));
  QTest::keyClick(picture, Qt::Key_Right);
  EXPECT_TRUE(WaitFor([&] { return Player().CurrentPosition() >= 9'000'000; }))
      << Player().CurrentPosition();
  QTest::keyClick(picture, Qt::Key_Left);
  EXPECT_TRUE(WaitFor([&] { return Player().CurrentPosition() <= 6'000'000; }))
      << Player().CurrentPosition();
  QTest::keyClick(picture, Qt::Key_Space);
  EXPECT_FALSE(Preview().PausedFlag());
  EXPECT_FALSE(Player().Paused());
}

// Key frames 10 s apart: each Right shows the picture 5 s further on, never the key frame
// before it (paused, so that only the steps move the picture).
TEST_F(MainWindowPreviewTest, RightStepsForwardInAFileWithKeyFramesFarApart) {
  AddAndPlay({SamplePath(Sample::kAviLongGop)});
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QWidget* picture = Find<QWidget>("imgPreview");
  picture->setFocus();
  Click("imgbtnPause");
  Player().Seek(1'000'000, {engine::sfBackward}, true);
  int64_t shown = -1;
  // The key steps from the player's position, which follows the picture drawn a moment later.
  ASSERT_TRUE(WaitFor([&] {
    Player().CurrentFrame(shown);
    return shown >= 1'000'000 && shown < 1'100'000 && Player().CurrentPosition() >= 1'000'000 &&
           Player().CurrentPosition() < 1'100'000;
  })) << shown;
  for (const int64_t target : {6'000'000, 11'000'000}) {
    QTest::keyClick(picture, Qt::Key_Right);
    EXPECT_TRUE(WaitFor([&] {
      Player().CurrentFrame(shown);
      return shown >= target && shown < target + 100'000;
    })) << "target "
        << target << ", shown " << shown;
  }
}

TEST_F(MainWindowPreviewTest, VolumeAndMuteAreKeptInTheSettingsAndRestored) {
  controls::TTrackBar2& volume = Bar("trcVolume");
  const int x = (volume.width() - 20) / 4;
  QTest::mousePress(&volume, Qt::LeftButton, {}, QPoint(x, 5));
  QMouseEvent move(QEvent::MouseMove, QPointF(x, 5), volume.mapToGlobal(QPointF(x, 5)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&volume, &move);
  QTest::mouseRelease(&volume, Qt::LeftButton, {}, QPoint(x, 5));
  EXPECT_EQ(volume.PositionL(), 32);
  EXPECT_EQ(window->Settings().PlayerVolume(), 32);
  EXPECT_EQ(Player().AudioVolume(), 32);

  // Any mouse button toggles the sound, on its press; the release changes nothing (and leaves no
  // button held for the tests that follow in this process).
  QTest::mousePress(Find<QWidget>("imgbtnMute"), Qt::RightButton);
  QTest::mouseRelease(Find<QWidget>("imgbtnMute"), Qt::RightButton);
  EXPECT_TRUE(window->Settings().Mute());
  EXPECT_TRUE(Player().Mute());

  OpenWindow();
  EXPECT_EQ(Bar("trcVolume").PositionL(), 32);
  EXPECT_TRUE(Find<QToolButton>("imgbtnMute")->isChecked());
  EXPECT_TRUE(window->Player().Mute());
  QTest::mousePress(Find<QWidget>("imgbtnMute"), Qt::LeftButton);
  QTest::mouseRelease(Find<QWidget>("imgbtnMute"), Qt::LeftButton);
  EXPECT_FALSE(window->Settings().Mute());
  EXPECT_FALSE(window->Player().Mute());
}

class MainWindowSnapshotTest : public MainWindowPreviewTest {
 protected:
  std::string SnapshotFile(const char* name) {
    return window->Settings().Folder(workflow::FolderSetting::kSnapshot) + "/" + name;
  }
  // The fixture's four bars across the top half, within the coding's tolerance.
  static std::string BarsDifference(const QImage& picture) {
    if (picture.isNull()) return "no picture";
    for (int bar = 0; bar < 4; ++bar) {
      const QColor colour =
          picture.pixelColor(picture.width() * (2 * bar + 1) / 8, picture.height() / 4);
      const fixtures::Rgb expected = fixtures::kBarColours[bar];
      if (std::abs(colour.red() - expected.r) > 60 || std::abs(colour.green() - expected.g) > 60 ||
          std::abs(colour.blue() - expected.b) > 60)
        return "bar " + std::to_string(bar) + " is " + colour.name().toStdString();
    }
    return "";
  }
  const char* const kFiles[4] = {workflow::kSnapshotFullBmp, workflow::kSnapshotFullJpg,
                                 workflow::kSnapshotSmallBmp, workflow::kSnapshotSmallJpg};
};

TEST_F(MainWindowSnapshotTest, SavesFourPicturesOfTheFrameAndOpensTheFolderEveryTime) {
  AddAndPlay({SamplePath(Sample::kMkvMinute)});
  Click("imgbtnPause");
  Click("imgbtnSnap");
  const QSize preview = Find<QWidget>("imgPreview")->size();
  for (const char* name : kFiles) {
    const QImage picture(QString::fromStdString(SnapshotFile(name)));
    EXPECT_EQ(BarsDifference(picture), "") << name;
    const bool full = std::string(name).find("full") != std::string::npos;
    EXPECT_EQ(picture.size(), full ? QSize(160, 120) : preview) << name;
  }
  ASSERT_EQ(opened_folders.size(), 1u);
  EXPECT_EQ(opened_folders[0], window->Settings().Folder(workflow::FolderSetting::kSnapshot));

  // A second snapshot replaces the first one's files.
  for (const char* name : kFiles) std::ofstream(SnapshotFile(name)) << "old";
  Click("imgbtnSnap");
  for (const char* name : kFiles)
    EXPECT_EQ(BarsDifference(QImage(QString::fromStdString(SnapshotFile(name)))), "") << name;
  EXPECT_EQ(opened_folders.size(), 2u);

  // Neither BMP nor JPEG wanted: nothing is written, the folder still opens.
  for (const char* name : kFiles) std::filesystem::remove(SnapshotFile(name));
  window->Settings().Ini().WriteBool("settings", "snapBmp", false);
  window->Settings().Ini().WriteBool("settings", "snapJpg", false);
  Click("imgbtnSnap");
  for (const char* name : kFiles) EXPECT_FALSE(std::filesystem::exists(SnapshotFile(name)));
  EXPECT_EQ(opened_folders.size(), 3u);
}

TEST_F(MainWindowSnapshotTest, NothingIsSavedWithoutAPicture) {
  Preview().Snapshot();  // nothing open
  AddThroughDialog({SamplePath(Sample::kM4aAudioOnly)});
  Click("imgbtnPlay");
  ASSERT_EQ(Player().FileName(), SamplePath(Sample::kM4aAudioOnly));
  Preview().Snapshot();  // sound only
  for (const char* name : kFiles) EXPECT_FALSE(std::filesystem::exists(SnapshotFile(name)));
  EXPECT_TRUE(opened_folders.empty());
}

}  // namespace
}  // namespace korvex::ui
