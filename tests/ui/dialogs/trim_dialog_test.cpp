// The trim dialog on the minute-long fixture, driven with the mouse and the keyboard as a user
// would: the marks read from and written to the job, the seek bar, the play buttons and keys.
#include "ui/dialogs/trim_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "controls/track_bar2.h"
#include "fixtures/sample_media.h"
#include "support/fake_dialogs.h"
#include "support/temp_environment.h"
#include "ui/app/qt_main_thread.h"
#include "ui/app/time_texts.h"
#include "workflow/app_settings.h"
#include "workflow/job_list.h"

namespace korvex::ui {
namespace {

using controls::TTrackBar2;
using fixtures::Sample;

class TrimDialogTest : public testing::TempEnvironment {
 protected:
  void SetUp() override {
    TempEnvironment::SetUp();
    settings_ = std::make_unique<workflow::AppSettings>(AppData() + "/korvexavimovconverter.ini");
    dialog_ = std::make_unique<TfrmTrim>(nullptr, jobs_, dialogs_, *settings_);
  }
  void TearDown() override {
    dialog_.reset();
    TempEnvironment::TearDown();
  }

  // A row for `path` whose job keeps the given range; none is selected.
  void AddJob(const std::string& path, int64_t trim_start = 0, int64_t trim_duration = 0) {
    workflow::JobRow row;
    row.Caption = path;
    row.Length = "60";
    row.TrimmedLength = "60";
    row.Record = std::make_unique<workflow::TlvFilesRecord>();
    row.Record->SourceFile = path;
    row.Record->TrimStart = trim_start;
    row.Record->TrimDuration = trim_duration;
    jobs_.Append(std::move(row));
  }
  // Shows the dialog on a 60 s job and waits until it plays.
  void ShowMinute(int64_t trim_start = 0, int64_t trim_duration = 0) {
    AddJob(fixtures::SamplePath(Sample::kMkvMinute), trim_start, trim_duration);
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    ASSERT_TRUE(WaitFor([&] { return Player().CurrentPosition() >= 0; }));
  }

  template <typename Widget>
  Widget& Find(const char* name) {
    Widget* widget = dialog_->findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }
  std::string Text(const char* name) {
    if (auto* edit = dialog_->findChild<QLineEdit*>(name)) return edit->text().toStdString();
    return Find<QLabel>(name).text().toStdString();
  }
  void Click(const char* name) { QTest::mouseClick(&Find<QAbstractButton>(name), Qt::LeftButton); }
  bool Enabled(const char* name) { return Find<QWidget>(name).isEnabled(); }
  TTrackBar2& SeekBar() { return Find<TTrackBar2>("trcPreview"); }
  TTrackBar2& RangeBar() { return Find<TTrackBar2>("trcPosition"); }
  // A press and release at x on the range bar.
  void ClickRange(int x) {
    QTest::mouseClick(&RangeBar(), Qt::LeftButton, {}, QPoint(x, RangeBar().height() / 2));
  }
  const workflow::TlvFilesRecord& Record() const { return jobs_.Record(0); }
  engine::TMediaPlayer& Player() { return dialog_->Player(); }
  double PlayerSeconds() { return Player().CurrentPosition() / 1e6; }
  // Presses Left or Right on `target` and waits until playback is where the seek bar went: the
  // player takes one seek at a time, as a user pressing the keys sees it do.
  void PressSeekKey(Qt::Key key, QWidget* target) {
    QTest::keyClick(target, key);
    const int second = SeekBar().PositionL();
    EXPECT_TRUE(WaitFor([&] { return std::abs(PlayerSeconds() - second) < 1.5; }))
        << PlayerSeconds() << " for " << second;
    EXPECT_TRUE(WaitFor([&] { return !dialog_->SeekDrag(); }));
  }
  // Lets the event loop run, which delivers the player's events, until `done`.
  static bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

  QtMainThread main_thread_;  // outlives the dialog, whose player hands its events over
  testing::FakeDialogs dialogs_;
  std::unique_ptr<workflow::AppSettings> settings_;
  workflow::JobList jobs_;
  std::unique_ptr<TfrmTrim> dialog_;
};

TEST_F(TrimDialogTest, ShowsTheJobsMarksAndOkWritesThemBackUnchanged) {
  ShowMinute(10'000'000, 20'000'000);
  EXPECT_EQ(jobs_.Selected(), 0);
  EXPECT_EQ(Text("edtStart"), "0:00:10");
  EXPECT_EQ(Text("edtTrimLength"), "0:00:30");
  EXPECT_EQ(Text("lblPTS"), "0:01:00");
  EXPECT_EQ(SeekBar().Max(), 60);
  EXPECT_EQ(RangeBar().Max(), 60);
  EXPECT_FALSE(Enabled("imgbtnPlay"));
  EXPECT_TRUE(Enabled("imgbtnpause"));
  Click("btnOk");
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(Record().TrimStart, 10'000'000);
  EXPECT_EQ(Record().TrimDuration, 20'000'000);
  EXPECT_EQ(jobs_.Row(0).TrimmedLength, "20");
}

TEST_F(TrimDialogTest, DefaultShowsTheWholeSourceAndOnlyOkWritesIt) {
  ShowMinute(10'000'000, 20'000'000);
  Click("btnDefault");
  EXPECT_EQ(Text("edtStart"), "00:00:00");
  // The fixture's sound lasts a little longer than its 60 s of pictures.
  EXPECT_EQ(Text("edtTrimLength"), MicrosText(dialog_->Marks().DurationUs()).toStdString());
  EXPECT_EQ(Text("edtTrimLength").substr(0, 9), "00:01:00.");
  EXPECT_EQ(dialog_->Marks().InX(), 0);
  EXPECT_EQ(dialog_->Marks().OutX(), dialog_->Marks().RangeWidth());
  EXPECT_EQ(Record().TrimStart, 10'000'000);
  EXPECT_EQ(Record().TrimDuration, 20'000'000);
  Click("btnOk");
  // Marks at 0 and the end: the whole file.
  EXPECT_EQ(Record().TrimStart, 0);
  EXPECT_EQ(Record().TrimDuration, 0);
  EXPECT_EQ(jobs_.Row(0).TrimmedLength, "60");
}

TEST_F(TrimDialogTest, EveryWayOfClosingButOkWritesNothing) {
  const std::function<void()> closings[] = {
      [this] { Click("btnCancel"); },
      [this] { Click("btnClose"); },
      [this] { dialog_->close(); },  // the window manager's close
      [this] { QTest::keyClick(dialog_.get(), Qt::Key_Escape); },
  };
  ShowMinute(10'000'000, 20'000'000);
  for (const auto& close : closings) {
    if (!dialog_->isVisible()) dialog_->show();
    ASSERT_TRUE(WaitFor([&] { return Player().CurrentPosition() >= 0; }));
    Click("btnDefault");
    ClickRange(RangeBar().width() * 3 / 4);
    close();
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(Record().TrimStart, 10'000'000);
    EXPECT_EQ(Record().TrimDuration, 20'000'000);
    EXPECT_EQ(jobs_.Row(0).TrimmedLength, "60");
  }
}

TEST_F(TrimDialogTest, ClicksCanPutTheEndBeforeTheStartAndOkKeepsFromTheStartToTheEnd) {
  ShowMinute(10'000'000, 20'000'000);
  // Each click just right of the middle between the glyphs pulls the end mark half way in.
  for (int i = 0; i < 20 && dialog_->Marks().OutSec() >= dialog_->Marks().InSec(); ++i) {
    const TrimMarks& marks = dialog_->Marks();
    ClickRange(static_cast<int>(std::floor(marks.InX() + (marks.OutX() - marks.InX()) * 0.5)) + 1);
  }
  const int64_t start = dialog_->Marks().InSec();
  ASSERT_LT(dialog_->Marks().OutSec(), start);
  EXPECT_EQ(Text("edtStart"), TimeText(start).toStdString());
  EXPECT_EQ(Text("edtTrimLength"), TimeText(dialog_->Marks().OutSec()).toStdString());
  Click("btnOk");
  EXPECT_EQ(Record().TrimStart, start * 1'000'000);
  EXPECT_EQ(Record().TrimDuration, 0);
  EXPECT_EQ(jobs_.Row(0).TrimmedLength, "60");
}

TEST_F(TrimDialogTest, DragsStopTwoSecondsApartWhileClicksStillMove) {
  ShowMinute(10'000'000, 20'000'000);
  TTrackBar2& bar = RangeBar();
  const TrimMarks& marks = dialog_->Marks();
  const int y = bar.height() / 2;
  int x = marks.InX() + 6;  // on the start glyph's middle
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(x, y));
  // The start mark follows the pointer towards the end mark (which the pointer may pull
  // once past the middle) until they are less than 2 s apart.
  while (marks.CanDrag() && x < marks.OutX()) {
    const int64_t in_before = marks.InSec();
    x += 4;
    QTest::mouseMove(&bar, QPoint(x, y));
    EXPECT_GE(marks.InSec(), in_before);
    EXPECT_LE(marks.OutSec(), 30);
  }
  EXPECT_GT(marks.InSec(), 10);
  EXPECT_LT(marks.OutSec() - marks.InSec(), 2);
  // Further moves, left or right, leave both marks where they are.
  const int in_x = marks.InX(), out_x = marks.OutX();
  const int64_t in_sec = marks.InSec(), out_sec = marks.OutSec();
  for (int to : {x + 40, x - 60, 20}) {
    QTest::mouseMove(&bar, QPoint(to, y));
    EXPECT_EQ(marks.InX(), in_x);
    EXPECT_EQ(marks.OutX(), out_x);
    EXPECT_EQ(marks.InSec(), in_sec);
    EXPECT_EQ(marks.OutSec(), out_sec);
  }
  // The release is a click: it moves the start mark to the pointer.
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(20, y));
  EXPECT_EQ(marks.InX(), 14);
  EXPECT_LT(marks.InSec(), 2);
  EXPECT_EQ(Text("edtStart"), TimeText(marks.InSec()).toStdString());
  // A click moves the end mark too, though they were close.
  ClickRange(bar.width() - 20);
  EXPECT_GT(marks.OutSec(), 55);
}

TEST_F(TrimDialogTest, APressLeftOfHalfAGlyphPutsTheStartAtExactlyZero) {
  ShowMinute(10'000'000, 20'000'000);
  for (int x : {1, 3, 5}) {
    ClickRange(x);
    EXPECT_EQ(dialog_->Marks().InSec(), 0) << x;
    EXPECT_EQ(dialog_->Marks().InX(), 0) << x;
    EXPECT_EQ(Text("edtStart"), "0:00:00");
    ClickRange(dialog_->Marks().InX() + 60);  // away again for the next press
    EXPECT_GT(dialog_->Marks().InSec(), 0);
  }
}

TEST_F(TrimDialogTest, ResizingKeepsTheMarksOnTheirSeconds) {
  ShowMinute(10'000'000, 20'000'000);
  for (int width : {dialog_->width() + 300, dialog_->minimumWidth()}) {
    dialog_->resize(width, dialog_->height());
    ASSERT_TRUE(WaitFor([&] { return RangeBar().width() - 11 == dialog_->Marks().RangeWidth(); }));
    const int range = dialog_->Marks().RangeWidth();
    EXPECT_EQ(dialog_->Marks().InX(), static_cast<int>(std::nearbyint(10.0 * range / 60)));
    EXPECT_EQ(dialog_->Marks().OutX(), static_cast<int>(std::nearbyint(30.0 * range / 60)));
  }
}

TEST_F(TrimDialogTest, ReleasingTheSeekBarSeeksThereAndTheBarFollowsPlaybackAgain) {
  ShowMinute();
  TTrackBar2& bar = SeekBar();
  const int y = bar.height() / 2;
  // Moves with the button held place the bar at x / (width - 6) of the duration.
  const int x = (bar.width() - 6) * 40 / 60 + 1;
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(x - 30, y));
  QTest::mouseMove(&bar, QPoint(x, y));
  EXPECT_EQ(bar.PositionL(), 40);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(x, y));
  // The window goes on at once; the bar keeps its place while the seek takes effect.
  EXPECT_TRUE(dialog_->SeekDrag());
  EXPECT_EQ(bar.PositionL(), 40);
  EXPECT_TRUE(WaitFor([&] { return PlayerSeconds() >= 39.5; })) << PlayerSeconds();
  EXPECT_LT(PlayerSeconds(), 43);
  EXPECT_TRUE(WaitFor([&] { return !dialog_->SeekDrag() && bar.PositionL() >= 42; }))
      << bar.PositionL();
}

TEST_F(TrimDialogTest, ARangeBarReleaseSeeksToTheMarkAndLeavesNoFlagSet) {
  ShowMinute();
  ClickRange(dialog_->Marks().RangeWidth() * 3 / 4);  // the end mark to 44 s
  const int64_t mark = dialog_->Marks().OutSec();
  EXPECT_EQ(mark, 44);
  EXPECT_EQ(SeekBar().PositionL(), mark);
  EXPECT_TRUE(WaitFor([&] { return std::abs(PlayerSeconds() - mark) < 1.5; })) << PlayerSeconds();
  // Without any further click the flags clear and the seek bar moves on with playback.
  EXPECT_TRUE(WaitFor([&] {
    return !dialog_->SeekDrag() && !dialog_->RangeDrag() && SeekBar().PositionL() >= mark + 2;
  })) << SeekBar().PositionL();
}

TEST_F(TrimDialogTest, PlayPauseAndStopKeepTheButtonsAndFlagsInStep) {
  ShowMinute();
  Click("imgbtnpause");
  EXPECT_TRUE(dialog_->IsPaused());
  EXPECT_TRUE(Player().Paused());
  EXPECT_TRUE(Enabled("imgbtnPlay"));
  EXPECT_FALSE(Enabled("imgbtnpause"));

  Click("imgbtnPlay");
  EXPECT_FALSE(dialog_->IsPaused());
  EXPECT_FALSE(Player().Paused());
  EXPECT_FALSE(Enabled("imgbtnPlay"));
  EXPECT_TRUE(Enabled("imgbtnpause"));
  EXPECT_TRUE(Enabled("imgbtnStop"));

  Click("imgbtnStop");
  EXPECT_TRUE(dialog_->IsStopped());
  EXPECT_FALSE(dialog_->IsPaused());
  EXPECT_TRUE(Enabled("imgbtnPlay"));
  EXPECT_FALSE(Enabled("imgbtnpause"));
  EXPECT_FALSE(Enabled("imgbtnStop"));
  EXPECT_FALSE(SeekBar().isEnabled());
  EXPECT_EQ(SeekBar().PositionL(), 0);
  EXPECT_EQ(Text("lblTime"), "00:00:00");
  EXPECT_EQ(Text("lblPTS"), "00:00:00");

  // Play opens the file again.
  Click("imgbtnPlay");
  EXPECT_FALSE(dialog_->IsStopped());
  EXPECT_TRUE(SeekBar().isEnabled());
  EXPECT_EQ(Text("lblPTS"), "0:01:00");
  EXPECT_TRUE(WaitFor([&] { return Text("lblTime") == "0:00:01"; })) << Text("lblTime");
}

TEST_F(TrimDialogTest, TheEndOfTheSourcePausesAtTheStartAndPlayGoesOnFromThere) {
  ShowMinute();
  while (SeekBar().PositionL() < 55) PressSeekKey(Qt::Key_Right, dialog_.get());
  // The pause that follows the end is reported too.
  EXPECT_TRUE(WaitFor([&] { return dialog_->IsPaused(); }));
  EXPECT_TRUE(WaitFor([&] { return Player().Paused() && PlayerSeconds() < 1; })) << PlayerSeconds();
  EXPECT_TRUE(Enabled("imgbtnPlay"));
  EXPECT_FALSE(Enabled("imgbtnpause"));
  Click("imgbtnPlay");
  EXPECT_FALSE(Player().Paused());
  EXPECT_TRUE(WaitFor([&] { return PlayerSeconds() >= 1; })) << PlayerSeconds();
  EXPECT_LT(PlayerSeconds(), 5);
}

TEST_F(TrimDialogTest, SpacePlaysAndPausesWhereverTheFocusIs) {
  ShowMinute();
  for (const char* focus : {"btnOk", "btnDefault", "imgbtnStop", "trcPreview", "trcPosition"}) {
    QWidget& widget = Find<QWidget>(focus);
    widget.setFocus();
    QTest::keyClick(&widget, Qt::Key_Space);
    EXPECT_TRUE(dialog_->IsPaused()) << focus;
    EXPECT_TRUE(Player().Paused()) << focus;
    QTest::keyClick(&widget, Qt::Key_Space);
    EXPECT_FALSE(dialog_->IsPaused()) << focus;
    EXPECT_FALSE(Player().Paused()) << focus;
  }
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(jobs_.Row(0).TrimmedLength, "60");  // no button was pressed
  // Enter still confirms.
  QTest::keyClick(&Find<QWidget>("trcPreview"), Qt::Key_Return);
  EXPECT_FALSE(dialog_->isVisible());
}

TEST_F(TrimDialogTest, LeftAndRightSeekFiveSecondsWithinTheSource) {
  ShowMinute();
  QWidget& focus = Find<QWidget>("trcPosition");  // which would move its own thumb by the arrows
  focus.setFocus();
  PressSeekKey(Qt::Key_Left, &focus);  // at the start: stays there
  EXPECT_EQ(SeekBar().PositionL(), 0);
  PressSeekKey(Qt::Key_Right, &focus);
  const int after_right = SeekBar().PositionL();
  EXPECT_GE(after_right, 5);
  EXPECT_LE(after_right, 7);
  PressSeekKey(Qt::Key_Right, &focus);
  EXPECT_GE(SeekBar().PositionL(), after_right + 4);
  const int before = SeekBar().PositionL();
  PressSeekKey(Qt::Key_Left, &focus);
  EXPECT_LE(SeekBar().PositionL(), before - 4);
  // Near the end: no further than the end.
  while (SeekBar().PositionL() < 55) PressSeekKey(Qt::Key_Right, &focus);
  QTest::keyClick(&focus, Qt::Key_Right);
  QTest::keyClick(&focus, Qt::Key_Right);
  EXPECT_EQ(SeekBar().PositionL(), 60);
  // The range bar and the marks stay where they were.
  EXPECT_EQ(RangeBar().PositionL(), 0);
  EXPECT_EQ(dialog_->Marks().InSec(), 0);
  EXPECT_EQ(dialog_->Marks().OutSec(), 60);
}

TEST_F(TrimDialogTest, TheRangeBarsKeysMoveTheMarksAndSeekToTheMovedOne) {
  ShowMinute(10'000'000, 20'000'000);  // marks at 10 s and 30 s
  Click("imgbtnpause");                // so that the picture stays where the seek puts it
  TTrackBar2& bar = RangeBar();
  bar.setFocus();
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int64_t in_sec, out_sec;
  };
  const Case cases[] = {
      {Qt::Key_Up, Qt::NoModifier, 11, 30},          {Qt::Key_PageUp, Qt::NoModifier, 21, 30},
      {Qt::Key_PageUp, Qt::NoModifier, 29, 30},      {Qt::Key_Down, Qt::NoModifier, 28, 30},
      {Qt::Key_PageDown, Qt::ShiftModifier, 28, 29}, {Qt::Key_Right, Qt::ShiftModifier, 28, 30},
      {Qt::Key_PageUp, Qt::ShiftModifier, 28, 40},   {Qt::Key_Left, Qt::ShiftModifier, 28, 39},
      {Qt::Key_PageDown, Qt::NoModifier, 18, 39},
  };
  for (const Case& c : cases) {
    QTest::keyClick(&bar, c.key, c.modifiers);
    SCOPED_TRACE("key " + std::to_string(c.key));
    EXPECT_EQ(dialog_->Marks().InSec(), c.in_sec);
    EXPECT_EQ(dialog_->Marks().OutSec(), c.out_sec);
    const bool end = c.modifiers & Qt::ShiftModifier;
    EXPECT_EQ(SeekBar().PositionL(), end ? c.out_sec : c.in_sec);
  }
  EXPECT_EQ(Text("edtStart"), "0:00:18");
  EXPECT_EQ(Text("edtTrimLength"), "0:00:39");
  EXPECT_TRUE(WaitFor([&] { return std::abs(PlayerSeconds() - 18) < 1.5; })) << PlayerSeconds();
  EXPECT_TRUE(WaitFor([&] { return !dialog_->SeekDrag() && !dialog_->RangeDrag(); }));
  Click("btnOk");
  EXPECT_EQ(Record().TrimStart, 18'000'000);
  EXPECT_EQ(Record().TrimDuration, 21'000'000);
}

TEST_F(TrimDialogTest, TheSeekBarsPageKeysSeekAsADragDoes) {
  ShowMinute();
  TTrackBar2& bar = SeekBar();
  bar.setFocus();
  const int before = bar.PositionL();
  QTest::keyClick(&bar, Qt::Key_PageUp);
  const int second = bar.PositionL();
  EXPECT_EQ(second, before + 10);
  EXPECT_TRUE(WaitFor([&] { return std::abs(PlayerSeconds() - second) < 1.5; }))
      << PlayerSeconds() << " for " << second;
  EXPECT_TRUE(WaitFor([&] { return !dialog_->SeekDrag(); }));
}

// The too short sources last 0.2 s.
TEST_F(TrimDialogTest, ASourceShorterThanOneSecondIsRefused) {
  const std::string path = Root() + "/short.mkv";
  fixtures::WriteSample(Sample::kMkvVideoOnly, path, true);
  AddJob(path, 0, 0);
  dialog_->show();
  EXPECT_TRUE(WaitFor([&] { return !dialog_->isVisible(); }));
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].caption, "Trim");
  EXPECT_EQ(dialogs_.messages[0].text,
            "This file is too short to trim: it lasts less than one second.");
  EXPECT_NE(SeekBar().Max(), SeekBar().Min());
  EXPECT_NE(RangeBar().Max(), RangeBar().Min());
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
  EXPECT_EQ(Record().TrimStart, 0);
  EXPECT_EQ(Record().TrimDuration, 0);
  EXPECT_EQ(jobs_.Row(0).TrimmedLength, "60");
}

TEST_F(TrimDialogTest, ASourceThatCannotBePlayedIsReportedAndOkWritesNothing) {
  AddJob(fixtures::SamplePath(Sample::kNotMedia), 10'000'000, 20'000'000);
  dialog_->show();
  ASSERT_TRUE(WaitFor([&] { return !dialogs_.messages.empty(); }));
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].caption, "Trim");
  Click("btnOk");
  EXPECT_EQ(Record().TrimStart, 10'000'000);
  EXPECT_EQ(Record().TrimDuration, 20'000'000);
  EXPECT_EQ(jobs_.Row(0).TrimmedLength, "60");
}

// A close at once, before the source has opened, ends the dialog's loop and leaves nothing
// playing.
TEST_F(TrimDialogTest, ClosingBeforeTheSourceOpensEndsTheDialog) {
  AddJob(fixtures::SamplePath(Sample::kMkvMinute), 10'000'000, 20'000'000);
  QTimer::singleShot(0, dialog_.get(), [this] { Click("btnCancel"); });
  EXPECT_EQ(dialog_->exec(), QDialog::Rejected);
  QTest::qWait(50);
  EXPECT_EQ(Player().FileName(), "");
  EXPECT_EQ(Record().TrimStart, 10'000'000);
}

}  // namespace
}  // namespace korvex::ui
