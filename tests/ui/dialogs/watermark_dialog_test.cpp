// The watermark editor on the minute-long fixture, driven as a user would: the defaults of a
// job without marks, adding text and picture marks, editing a row's text in place, dragging,
// the periods, the order, and what Ok, Cancel and a second opening make of the job's marks.
#include "ui/dialogs/watermark/watermark_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/track_bar2.h"
#include "engine/bitmap/bitmap24.h"
#include "engine/bitmap/bmp_file.h"
#include "fixtures/sample_media.h"
#include "support/fake_dialogs.h"
#include "support/temp_environment.h"
#include "ui/app/qt_main_thread.h"
#include "ui/dialogs/watermark/watermark_canvas.h"
#include "workflow/app_settings.h"
#include "workflow/effects/text_watermark.h"
#include "workflow/job_list.h"

namespace korvex::ui {
namespace {

using controls::TTrackBar2;
using fixtures::Sample;
using workflow::TWmRec;

constexpr int kFrameWidth = 160;  // the minute-long fixture's picture
constexpr int kFrameHeight = 120;

// Builds a text mark with a fixed style whose size 14 and alpha 200 differ from the dialog's
// defaults of 26 and 125, so a loaded mark can be told apart from a freshly added one.
TWmRec TextMark(const std::string& text, int left, int top, int start, int end) {
  TWmRec mark;
  mark.WmKind = workflow::kTextWatermark;
  mark.WmText = text;
  mark.WmFont.Size = 14;
  mark.WmFont.Color = 0x0000FF;
  mark.BackColor = 0xFFFFFF;
  mark.OpaqueBack = true;
  mark.TextLeft = left;
  mark.TextTop = top;
  // The box is measured with the same function that the Add Text test compares the written mark
  // against, so a loaded mark's width and height match what the dialog would write for that font
  // and text.
  const workflow::TextBoxSize box = workflow::MeasureWatermarkText(mark.WmFont, text);
  mark.TextWidth = box.Width;
  mark.TextHeight = box.Height;
  mark.TextAlpha = 200;
  mark.StartSec = start;
  mark.EndSec = end;
  return mark;
}

// Each test gets a temporary environment, its own settings file and one job list. The dialog is
// built on that job list, and the tests read its results back through Record(), which shows that
// Ok writes into this job list.
class WatermarkDialogTest : public testing::TempEnvironment {
 protected:
  void SetUp() override {
    TempEnvironment::SetUp();
    // The settings file is created under the temporary environment's AppData folder.
    settings_ = std::make_unique<workflow::AppSettings>(AppData() + "/korvexavimovconverter.ini");
  }
  void TearDown() override {
    // The dialog is destroyed before the base class tears the temporary environment down, so
    // nothing the dialog holds outlives that tear-down.
    dialog_.reset();
    TempEnvironment::TearDown();
  }

  // Length and TrimmedLength are "60" whatever the sample is. The rotated half-second sample still
  // gets no period to choose, so the tests expect the dialog to take the period from the played
  // source rather than from these strings.
  void AddJob(std::vector<TWmRec> marks, Sample sample = Sample::kMkvMinute) {
    const std::string path = fixtures::SamplePath(sample);
    workflow::JobRow row;
    row.Caption = path;
    row.Length = "60";
    row.TrimmedLength = "60";
    // The row owns its record; the marks are moved in, so the caller's vector is left empty.
    row.Record = std::make_unique<workflow::TlvFilesRecord>();
    row.Record->SourceFile = path;
    row.Record->Watermarks = std::move(marks);
    jobs_.Append(std::move(row));
  }
  // A new dialog on the job, shown, once its source plays and its rows are built.
  void Open() {
    // The previous dialog is destroyed first, so only one dialog and one player use the source at
    // a time; the reopening tests rely on this when Open is called twice.
    dialog_.reset();
    // The URL opener records each address it is given and reports success, so the Help test can
    // read what was asked for. FakeDialogs answers the file and message dialogs from queued
    // replies.
    dialog_ = std::make_unique<TfrmWaterMark>(nullptr, jobs_, dialogs_, *settings_,
                                              [this](const std::string& url) {
                                                opened_urls_.push_back(url);
                                                return true;
                                              });
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    // Waits, for at most 20 s, until the player knows the duration and reports a frame time that
    // is not negative. Bars, rows and the canvas are read only after this.
    ASSERT_TRUE(WaitFor([&] { return dialog_->DurationUs() > 0 && dialog_->ShownTime() >= 0; }));
  }

  template <typename Widget>
  Widget& Find(const char* name) {
    // A missing widget records a failure that names it, so a renamed control shows up by name in
    // the output.
    Widget* widget = dialog_->findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }
  void Click(const char* name) { QTest::mouseClick(&Find<QAbstractButton>(name), Qt::LeftButton); }
  bool Enabled(const char* name) { return Find<QWidget>(name).isEnabled(); }
  // A line edit gives its text and a combo box its current entry. Any other name is looked up as a
  // label, and only that lookup reports a failure.
  std::string Text(const char* name) {
    if (auto* edit = dialog_->findChild<QLineEdit*>(name)) return edit->text().toStdString();
    if (auto* combo = dialog_->findChild<QComboBox*>(name)) {
      return combo->currentText().toStdString();
    }
    return Find<QLabel>(name).text().toStdString();
  }
  TTrackBar2& Bar(const char* name) { return Find<TTrackBar2>(name); }
  QListWidget& List() { return Find<QListWidget>("lsbox"); }
  WatermarkCanvas& Canvas() { return dialog_->Canvas(); }
  const TfrmWaterMark::Row& Row(int i) { return dialog_->Rows().at(i); }
  // Always job 0: every test adds exactly one job.
  const workflow::TlvFilesRecord& Record() const { return jobs_.Record(0); }
  // Clicks row `i` of the list.
  void ClickRow(int i) {
    QListWidget& list = List();
    // Clicks the centre of the item's rectangle in viewport coordinates, so the selection goes
    // through the list's own mouse handling.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(i)).center());
  }
  // Drags on the canvas from one frame point to another.
  void Drag(QPointF from, QPointF to) {
    WatermarkCanvas& canvas = Canvas();
    // Scene coordinates are frame pixels. The view shows the frame scaled, so the press and
    // release points are view pixels obtained through mapFromScene.
    const QPoint start = canvas.mapFromScene(from);
    const QPoint end = canvas.mapFromScene(to);
    QTest::mousePress(canvas.viewport(), Qt::LeftButton, {}, start);
    // Four intermediate moves give the canvas motion events while the button is held. For example,
    // a drag of (40, 20) view pixels passes through (10, 5), (20, 10), (30, 15) and (40, 20).
    for (int step = 1; step <= 4; ++step) {
      QTest::mouseMove(canvas.viewport(), start + (end - start) * step / 4);
    }
    QTest::mouseRelease(canvas.viewport(), Qt::LeftButton, {}, end);
  }
  // qWaitFor keeps processing events while it polls, and gives up after 20 s.
  static bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

  QtMainThread main_thread_;  // outlives the dialog, whose player hands its events over
  // Queued replies and recorded messages of the file and message dialogs.
  testing::FakeDialogs dialogs_;
  std::unique_ptr<workflow::AppSettings> settings_;
  workflow::JobList jobs_;
  // Every address the dialog asked to open, in order.
  std::vector<std::string> opened_urls_;
  std::unique_ptr<TfrmWaterMark> dialog_;
};

TEST_F(WatermarkDialogTest, AJobWithoutMarksGivesTheDefaultsAndDisabledControls) {
  AddJob({});
  Open();
  EXPECT_EQ(dialog_->windowTitle().toStdString(), "Water Mark");
  EXPECT_EQ(List().count(), 0);
  EXPECT_EQ(Text("suiFontSizeCmb"), "26");
  EXPECT_EQ(Text("suiColorBoxcmb"), "Blue");
  EXPECT_EQ(Text("suiColorBoxbackground"), "Green");
  // The transparency bar and its edit box both start at 125, which then becomes the opacity of
  // each new layer.
  EXPECT_EQ(Bar("trcTextTran").PositionL(), 125);
  EXPECT_EQ(Text("edtTextTran"), "125");
  EXPECT_TRUE(Find<QRadioButton>("rb1").isChecked());
  // The label shows the source's 60 seconds as hours, minutes and seconds.
  EXPECT_EQ(Text("lblPTS"), "0:01:00");
  EXPECT_EQ(Bar("trcRange").Max(), 60);
  EXPECT_EQ(Bar("trcTextHoriz").Max(), kFrameWidth);
  EXPECT_EQ(Bar("trcTextVert").Max(), kFrameHeight);
  // With no rows, every control that edits a mark is disabled.
  for (const char* control :
       {"trcTextHoriz", "edtTextHoriz", "trcTextVert", "trcTextTran", "trcRange", "btnStartUp1",
        "btnStartUpStartDown", "btnStartUpEndUp", "btnStartUpEndDown", "rb1", "rb2",
        "suiColorBoxbackground", "suiColorBoxcmb", "suiFontCmb", "suiFontSizeCmb", "suiChkBold",
        "suiChkItalic", "suiChkUnderline", "suiChkStrikeOut"}) {
    EXPECT_FALSE(Enabled(control)) << control;
  }
  // Only commands that need no row stay on. Pause is on and Play is off because the source is
  // playing once Open returns.
  for (const char* command : {"btnAddText", "btnAddImage", "btnOk", "btnCancel", "imgbtnpause"}) {
    EXPECT_TRUE(Enabled(command)) << command;
  }
  EXPECT_FALSE(Enabled("imgbtnPlay"));
  // The frames reach the canvas at the source's size.
  EXPECT_TRUE(WaitFor([&] { return !Canvas().Background().isNull(); }));
  EXPECT_EQ(Canvas().Background().size(), QSize(kFrameWidth, kFrameHeight));
  // Ok with no rows writes an empty list.
  Click("btnOk");
  EXPECT_TRUE(Record().Watermarks.empty());
}

TEST_F(WatermarkDialogTest, AddTextAddsACentredRowForTheWholeSourceAndTypingResizesIt) {
  AddJob({});
  Open();
  Click("btnAddText");
  ASSERT_EQ(List().count(), 1);
  EXPECT_EQ(List().item(0)->text().toStdString(), "Add Text");
  const TfrmWaterMark::Row& row = Row(0);
  // A new row's period covers the whole source: from second 0 to second 60.
  EXPECT_EQ(row.Mark.StartSec, 0);
  EXPECT_EQ(row.Mark.EndSec, 60);
  EXPECT_EQ(Text("edtStart"), "0:00:00");
  EXPECT_EQ(Text("edtEnd"), "0:01:00");
  const QRectF placed = row.Layer->Location();
  // The new layer is centred in the frame: its centre lies within half a pixel of (80, 60).
  EXPECT_NEAR(placed.center().x(), kFrameWidth / 2.0, 0.5);
  EXPECT_NEAR(placed.center().y(), kFrameHeight / 2.0, 0.5);
  EXPECT_EQ(Canvas().Selected(), row.Layer);
  // The opacity comes from the transparency bar's default of 125.
  EXPECT_EQ(row.Layer->MasterOpacity(), 125);
  EXPECT_TRUE(Enabled("trcTextHoriz"));
  EXPECT_TRUE(Enabled("suiFontCmb"));

  // The in-place editor opens on the row with its text chosen: typing replaces it.
  QLineEdit& editor = Find<QLineEdit>("edt1");
  // The editor opens on the new row as soon as Add Text is pressed.
  ASSERT_TRUE(editor.isVisible());
  EXPECT_EQ(editor.text().toStdString(), "Add Text");
  // Each keystroke updates the list item, the mark's text and the layer's picture.
  QTest::keyClicks(&editor, "A much longer watermark");
  EXPECT_EQ(List().item(0)->text().toStdString(), "A much longer watermark");
  EXPECT_EQ(Row(0).Mark.WmText, "A much longer watermark");
  const QRectF typed = Row(0).Layer->Location();
  // The layer grows from its top-left corner; centring happens only when a row is added.
  EXPECT_EQ(typed.topLeft(), placed.topLeft());
  // The new text has 23 characters against the 8 of "Add Text", so the layer must more than double
  // in width.
  EXPECT_GT(typed.width(), placed.width() * 2);
  // Enter ends the editing, not the dialog.
  QTest::keyClick(&editor, Qt::Key_Return);
  EXPECT_FALSE(editor.isVisible());
  // Return is taken by the editor, so the dialog's default button is not pressed.
  EXPECT_TRUE(dialog_->isVisible());

  // A style box renders the text anew, keeping the corner.
  Find<QCheckBox>("suiChkBold").click();
  // Ticking the box sets the bold style on the selected row's mark at once.
  EXPECT_EQ(Row(0).Mark.WmFont.Style, workflow::fsBold);
  EXPECT_EQ(Row(0).Layer->Location().topLeft(), placed.topLeft());
  Click("btnOk");
  ASSERT_EQ(Record().Watermarks.size(), 1u);
  const TWmRec& written = Record().Watermarks[0];
  EXPECT_EQ(written.WmText, "A much longer watermark");
  // Size, colours and opacity are those shown in the defaults test. Add Text takes them from the
  // controls, since the job had no earlier mark.
  EXPECT_EQ(written.WmFont.Size, 26);
  EXPECT_EQ(written.WmFont.Color, 0xFF0000u);
  EXPECT_EQ(written.WmFont.Style, workflow::fsBold);
  EXPECT_EQ(written.BackColor, 0x008000u);
  EXPECT_TRUE(written.OpaqueBack);
  EXPECT_EQ(written.TextAlpha, 125);
  // The written corner is the layer's top-left rounded by nearbyint, which under the default
  // rounding mode sends halves to even: 57.5 gives 58 and 56.5 gives 56.
  EXPECT_EQ(written.TextLeft, static_cast<int>(std::nearbyint(placed.left())));
  EXPECT_EQ(written.TextTop, static_cast<int>(std::nearbyint(placed.top())));
  // The box is the text's measured size: the conversion draws it whole.
  const workflow::TextBoxSize box = workflow::MeasureWatermarkText(written.WmFont, written.WmText);
  EXPECT_EQ(written.TextWidth, box.Width);
  EXPECT_EQ(written.TextHeight, box.Height);
}

TEST_F(WatermarkDialogTest, RowsWhoseTextWasEmptiedAreDroppedByOk) {
  // The loaded mark becomes row 0, so the added row is row 1.
  AddJob({TextMark("Kept", 10, 10, 0, 60)});
  Open();
  Click("btnAddText");
  QLineEdit& editor = Find<QLineEdit>("edt1");
  // The editor's whole text is selected, so Delete leaves it empty.
  QTest::keyClick(&editor, Qt::Key_Delete);
  EXPECT_EQ(Row(1).Mark.WmText, "");
  // The canvas already shows what Ok will keep of it: nothing.
  const QImage& emptied = Row(1).Layer->Picture();
  ASSERT_FALSE(emptied.isNull());
  // Every pixel of the emptied layer must be fully transparent.
  for (int y = 0; y < emptied.height(); ++y) {
    for (int x = 0; x < emptied.width(); ++x) ASSERT_EQ(qAlpha(emptied.pixel(x, y)), 0);
  }
  // Ok drops the row with empty text and keeps only the loaded mark.
  Click("btnOk");
  ASSERT_EQ(Record().Watermarks.size(), 1u);
  EXPECT_EQ(Record().Watermarks[0].WmText, "Kept");
}

TEST_F(WatermarkDialogTest, AMarkShowsOnTheCanvasFromItsFirstSecondToTheEndOfItsLast) {
  // StartSec 5 and EndSec 10 mean the mark is shown from 5 s until just before 11 s.
  AddJob({TextMark("Period", 10, 10, 5, 10)});
  Open();
  // Frame by frame (five a second) from the key frame at 4 s to past 11 s, each frame checked
  // as it reaches the canvas, before the next one does.
  dialog_->Player().Pause();
  dialog_->Player().Seek(4'000'000, {engine::sfBackward}, true);
  std::map<int64_t, bool> seen;  // frame time -> mark shown
  // Starting at -1 means the first wait accepts any reported frame time.
  int64_t last = -1;
  // At five frames a second, the loop ends after the frame at 11.4 s, so the frames at 11.0 and
  // 11.2 s are sampled past the end.
  while (last < 11'400'000) {
    dialog_->Player().StepFrame();
    // Waits for a new frame time before reading visibility, so each sample belongs to exactly one
    // frame.
    ASSERT_TRUE(WaitFor([&] { return dialog_->ShownTime() != last; })) << last;
    last = dialog_->ShownTime();
    seen[last] = Row(0).Layer->isVisible();
  }
  for (const auto& [time, shown] : seen) {
    if (time < 4'000'000) continue;  // before the seek took effect
    // The frame at 4.8 s is hidden, 5.0 s shown, 10.8 s shown and 11.0 s hidden.
    EXPECT_EQ(shown, time >= 5'000'000 && time < 11'000'000) << time;
  }
  // The edges themselves were looked at.
  for (int64_t edge : {4'800'000, 5'000'000, 10'800'000, 11'000'000}) {
    // Each edge must have been sampled, or the check above could pass without ever looking at the
    // boundaries.
    EXPECT_EQ(seen.count(edge), 1u) << edge;
  }
}

TEST_F(WatermarkDialogTest, UpThenOkSwapsTheTwoEntries) {
  const TWmRec first = TextMark("First", 5, 5, 1, 20);
  const TWmRec second = TextMark("Second", 40, 60, 3, 30);
  AddJob({first, second});
  Open();
  ASSERT_EQ(List().count(), 2);
  EXPECT_EQ(List().currentRow(), 1);  // the last one is selected
  // Up moves the selected row one place towards the top, and the selection moves with it.
  Click("btnUp");
  EXPECT_EQ(List().item(0)->text().toStdString(), "Second");
  EXPECT_EQ(List().currentRow(), 0);
  // The layer went below the other one too.
  EXPECT_EQ(Canvas().Layers().front(), Row(0).Layer);
  Click("btnUp");  // already first: nothing moves
  EXPECT_EQ(List().item(0)->text().toStdString(), "Second");
  Click("btnOk");
  ASSERT_EQ(Record().Watermarks.size(), 2u);
  // The written order is swapped, while each mark keeps its own place and period.
  for (const auto& [written, expected] :
       {std::pair{Record().Watermarks[0], second}, std::pair{Record().Watermarks[1], first}}) {
    EXPECT_EQ(written.WmText, expected.WmText);
    EXPECT_EQ(written.TextLeft, expected.TextLeft);
    EXPECT_EQ(written.TextTop, expected.TextTop);
    EXPECT_EQ(written.StartSec, expected.StartSec);
    EXPECT_EQ(written.EndSec, expected.EndSec);
  }
}

TEST_F(WatermarkDialogTest, AnImageMarkWritesItsPathPlaceAndOpacityAndKeepsItsTextFields) {
  // A 12 by 8 bitmap written to disk as the picture mark's file.
  engine::Bitmap24 picture(12, 8);
  const std::string file = Root() + "/logo.bmp";
  engine::WriteBmpFile(picture, file);
  TWmRec mark;
  // The place and opacity of a picture mark are read from the Image fields, not the Text fields.
  mark.WmKind = workflow::kPictureWatermark;
  mark.ImageFile = file;
  mark.ImageLeft = 3;
  mark.ImageTop = 4;
  mark.ImageWidth = 12;
  mark.ImageHeight = 8;
  mark.ImageAlpha = 90;
  mark.StartSec = 2;
  mark.EndSec = 7;
  // Left over from when the entry was a text mark: not the image's to change.
  mark.WmText = "old text";
  mark.TextLeft = 77;
  mark.WmFont.Size = 31;
  AddJob({mark});
  Open();
  ASSERT_EQ(List().count(), 1);
  // A picture row shows its file path as its text.
  EXPECT_EQ(List().item(0)->text().toStdString(), file);
  for (const char* text_control : {"rb1", "suiFontCmb", "suiFontSizeCmb", "suiChkBold"}) {
    EXPECT_FALSE(Enabled(text_control)) << text_control;
  }
  // The bars show the image's left of 3 and alpha of 90.
  EXPECT_EQ(Bar("trcTextHoriz").PositionL(), 3);
  EXPECT_EQ(Bar("trcTextTran").PositionL(), 90);
  Bar("trcTextHoriz").SetPositionL(30);
  Bar("trcTextVert").SetPositionL(50);
  Bar("trcTextTran").SetPositionL(200);
  // EndUp raises the end from 7 to 8 and StartDown lowers the start from 2 to 1, as the edit boxes
  // then show.
  Click("btnStartUpEndUp");
  Click("btnStartUpStartDown");
  EXPECT_EQ(Text("edtStart"), "0:00:01");
  EXPECT_EQ(Text("edtEnd"), "0:00:08");
  Click("btnOk");
  ASSERT_EQ(Record().Watermarks.size(), 1u);
  const TWmRec& written = Record().Watermarks[0];
  EXPECT_EQ(written.ImageFile, file);
  EXPECT_EQ(written.ImageLeft, 30);
  EXPECT_EQ(written.ImageTop, 50);
  // Moving the picture leaves its size at 12 by 8.
  EXPECT_EQ(written.ImageWidth, 12);
  EXPECT_EQ(written.ImageHeight, 8);
  EXPECT_EQ(written.ImageAlpha, 200);
  EXPECT_EQ(written.StartSec, 1);
  EXPECT_EQ(written.EndSec, 8);
  EXPECT_EQ(written.WmKind, workflow::kPictureWatermark);
  // Text, text position and font size come back exactly as they were loaded.
  EXPECT_EQ(written.WmText, "old text");
  EXPECT_EQ(written.TextLeft, 77);
  EXPECT_EQ(written.WmFont.Size, 31);
}

TEST_F(WatermarkDialogTest, AddImageTakesPngWithItsTransparencyAndRefusesUnreadablePictures) {
  // A 20 by 10 picture: columns 0 to 9 are opaque and columns 10 to 19 fully transparent.
  QImage png(20, 10, QImage::Format_ARGB32);
  png.fill(qRgba(255, 0, 0, 255));
  for (int y = 0; y < 10; ++y) {
    for (int x = 10; x < 20; ++x) png.setPixel(x, y, qRgba(0, 0, 0, 0));
  }
  const std::string file = Root() + "/half.png";
  ASSERT_TRUE(png.save(QString::fromStdString(file), "PNG"));
  // This file begins with the PNG signature and then holds no image data, so its type looks right
  // but reading it fails.
  const std::string broken = Root() + "/broken.png";
  {
    std::FILE* out = std::fopen(broken.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("\x89PNG\r\n\x1a\n-not-a-picture", out);
    std::fclose(out);
  }
  AddJob({});
  Open();
  // Each Add Image click uses one queued reply from the fake file dialog.
  dialogs_.open_files_replies.push_back({broken});
  Click("btnAddImage");
  EXPECT_EQ(List().count(), 0);
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  // The one message names the file and is followed by a reason after the colon.
  EXPECT_NE(dialogs_.messages[0].text.find("Cannot read the picture " + broken + ": "),
            std::string::npos)
      << dialogs_.messages[0].text;

  dialogs_.open_files_replies.push_back({file});
  Click("btnAddImage");
  ASSERT_EQ(List().count(), 1);
  const QRectF placed = Row(0).Layer->Location();
  // The layer takes the picture's own size, 20 by 10, and is centred, so its centre x is 80.
  EXPECT_EQ(placed.size(), QSizeF(20, 10));
  EXPECT_NEAR(placed.center().x(), kFrameWidth / 2.0, 0.5);
  // The layer keeps the picture's transparency: its right half lets the frame through.
  const QImage& layer = Row(0).Layer->Picture();
  // Pixel (2, 2) lies in the opaque half and pixel (15, 2) in the transparent one.
  EXPECT_EQ(qAlpha(layer.pixel(2, 2)), 255);
  EXPECT_EQ(qAlpha(layer.pixel(15, 2)), 0);
  EXPECT_FALSE(Enabled("suiFontCmb"));
  // Cancelling the file dialog adds nothing.
  Click("btnAddImage");
  // Both queued replies were used by the two earlier clicks, so this click gets none and the count
  // stays at one.
  EXPECT_EQ(List().count(), 1);
  Click("btnOk");
  ASSERT_EQ(Record().Watermarks.size(), 1u);
  EXPECT_EQ(Record().Watermarks[0].ImageFile, file);
  // The written width is the picture's own 20.
  EXPECT_EQ(Record().Watermarks[0].ImageWidth, 20);
}

TEST_F(WatermarkDialogTest, DraggingAMarkMovesItAndThePositionBarsFollow) {
  AddJob({TextMark("Drag me", 10, 10, 0, 60)});
  Open();
  const QRectF before = Row(0).Layer->Location();
  // Drags from the layer's centre by 50 frame pixels right and 40 down.
  Drag(before.center(), before.center() + QPointF(50, 40));
  const QRectF after = Row(0).Layer->Location();
  // Within a view pixel of the pointer's way; the view shows the frame enlarged.
  EXPECT_NEAR(after.left(), before.left() + 50, 1.0);
  EXPECT_NEAR(after.top(), before.top() + 40, 1.0);
  // The horizontal bar and the vertical edit box both show the dragged corner rounded to whole
  // frame pixels.
  EXPECT_EQ(Bar("trcTextHoriz").PositionL(), static_cast<int>(std::nearbyint(after.left())));
  EXPECT_EQ(Text("edtTextVert"), std::to_string(static_cast<int>(std::nearbyint(after.top()))));
  Click("btnOk");
  // Ok writes the same rounded corner into the text position.
  EXPECT_EQ(Record().Watermarks[0].TextLeft, static_cast<int>(std::nearbyint(after.left())));
  EXPECT_EQ(Record().Watermarks[0].TextTop, static_cast<int>(std::nearbyint(after.top())));
}

TEST_F(WatermarkDialogTest, DeleteRemovesTheSelectedRowAndItsLayer) {
  // After Open the last row, "Two", is the selected one, so the first Delete removes it.
  AddJob({TextMark("One", 5, 5, 0, 60), TextMark("Two", 5, 40, 0, 60)});
  Open();
  Click("btnDelete");
  ASSERT_EQ(List().count(), 1);
  EXPECT_EQ(List().item(0)->text().toStdString(), "One");
  EXPECT_EQ(Canvas().Layers().size(), 1u);
  // After a delete no layer stays selected.
  EXPECT_EQ(Canvas().Selected(), nullptr);
  Click("btnDelete");  // nothing chosen: nothing goes
  EXPECT_EQ(List().count(), 1);
  // Selecting the remaining row through the list makes Delete work again.
  ClickRow(0);
  Click("btnDelete");
  EXPECT_EQ(List().count(), 0);
  // With no rows left, the per-mark controls are disabled again.
  EXPECT_FALSE(Enabled("trcTextHoriz"));
  Click("btnOk");
  EXPECT_TRUE(Record().Watermarks.empty());
}

TEST_F(WatermarkDialogTest, ReopeningShowsTheSameMarksAtTheSamePlacesWithTheLastSelected) {
  engine::Bitmap24 picture(12, 8);
  const std::string file = Root() + "/logo.bmp";
  engine::WriteBmpFile(picture, file);
  AddJob({});
  Open();
  Click("btnAddText");
  QTest::keyClicks(&Find<QLineEdit>("edt1"), "Again");
  QTest::keyClick(&Find<QLineEdit>("edt1"), Qt::Key_Return);
  // The colour and the rb2 choice belong to the text row. Both are checked after reopening.
  Find<QComboBox>("suiColorBoxcmb").setCurrentText("Red");
  Find<QRadioButton>("rb2").click();
  Drag(Row(0).Layer->Location().center(), Row(0).Layer->Location().center() + QPointF(-30, 25));
  dialogs_.open_files_replies.push_back({file});
  Click("btnAddImage");
  // EndDown on the new picture row lowers its end from 60 to 59.
  Click("btnStartUpEndDown");
  Drag(Row(1).Layer->Location().center(), Row(1).Layer->Location().center() + QPointF(40, -30));
  ClickRow(0);
  // Row 0 is selected to set its opacity to 240, then row 1 is selected again so it is the one
  // chosen when Ok is pressed.
  Bar("trcTextTran").SetPositionL(240);
  ClickRow(1);
  // What the rows show before Ok; the layers go with this dialog.
  std::vector<QRectF> places;
  std::vector<int> opacities;
  std::vector<std::pair<int, int>> periods;
  for (const auto& row : dialog_->Rows()) {
    places.push_back(row.Layer->Location());
    opacities.push_back(row.Layer->MasterOpacity());
    periods.emplace_back(row.Mark.StartSec, row.Mark.EndSec);
  }
  Click("btnOk");
  // This is copied, because the second Ok overwrites the job's marks.
  const std::vector<TWmRec> written = Record().Watermarks;
  ASSERT_EQ(written.size(), 2u);

  // The first dialog is destroyed, and the new one builds its rows only from the written marks.
  Open();
  ASSERT_EQ(List().count(), 2);
  EXPECT_EQ(List().item(0)->text().toStdString(), "Again");
  EXPECT_EQ(List().item(1)->text().toStdString(), file);
  // Row 1 is both the last row and the one selected before Ok.
  EXPECT_EQ(List().currentRow(), 1);
  EXPECT_EQ(Canvas().Selected(), Row(1).Layer);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const QRectF place = Row(i).Layer->Location();
    // The written positions are whole pixels, so the reloaded corners lie within half a pixel of
    // the dragged ones.
    EXPECT_NEAR(place.left(), places[i].left(), 0.5);
    EXPECT_NEAR(place.top(), places[i].top(), 0.5);
    EXPECT_EQ(place.size(), places[i].size());
    EXPECT_EQ(Row(i).Layer->MasterOpacity(), opacities[i]);
    EXPECT_EQ(Row(i).Mark.StartSec, periods[i].first);
    EXPECT_EQ(Row(i).Mark.EndSec, periods[i].second);
  }
  EXPECT_EQ(Row(0).Layer->MasterOpacity(), 240);
  // The end of 59 set by EndDown survived the write and the reload.
  EXPECT_EQ(Row(1).Mark.EndSec, 59);
  EXPECT_EQ(Text("edtEnd"), "0:00:59");
  // The text row brings its font, colours and background back into the controls.
  ClickRow(0);
  EXPECT_EQ(Text("suiColorBoxcmb"), "Red");
  EXPECT_TRUE(Find<QRadioButton>("rb2").isChecked());
  // With rb2 chosen, the background colour box stays disabled.
  EXPECT_FALSE(Enabled("suiColorBoxbackground"));
  EXPECT_EQ(Bar("trcTextTran").PositionL(), 240);
  // A second Ok without changes writes the same marks.
  Click("btnOk");
  ASSERT_EQ(Record().Watermarks.size(), 2u);
  // A reload followed by Ok changes none of the written fields.
  for (int i = 0; i < 2; ++i) {
    const TWmRec& again = Record().Watermarks[i];
    EXPECT_EQ(again.WmText, written[i].WmText);
    EXPECT_EQ(again.TextLeft, written[i].TextLeft);
    EXPECT_EQ(again.TextTop, written[i].TextTop);
    EXPECT_EQ(again.TextWidth, written[i].TextWidth);
    EXPECT_EQ(again.WmFont.Color, written[i].WmFont.Color);
    EXPECT_EQ(again.OpaqueBack, written[i].OpaqueBack);
    EXPECT_EQ(again.ImageLeft, written[i].ImageLeft);
    EXPECT_EQ(again.ImageTop, written[i].ImageTop);
    EXPECT_EQ(again.EndSec, written[i].EndSec);
  }
}

TEST_F(WatermarkDialogTest, CancelAndClosingWriteNothingAndHelpOpensTheWatermarkPage) {
  // Three ways of closing, each tried on a fresh dialog on the same job.
  const std::function<void()> closings[] = {
      [this] { Click("btnCancel"); },
      [this] { Click("btnClose"); },
      [this] { QTest::keyClick(dialog_.get(), Qt::Key_Escape); },
  };
  AddJob({TextMark("Stays", 10, 10, 0, 60)});
  for (const auto& close : closings) {
    Open();
    // Adds a row and ends its editing, so each closing has an added row to discard.
    Click("btnAddText");
    QTest::keyClick(&Find<QLineEdit>("edt1"), Qt::Key_Return);
    close();
    EXPECT_FALSE(dialog_->isVisible());
    // The job still holds only the mark it started with.
    ASSERT_EQ(Record().Watermarks.size(), 1u);
    EXPECT_EQ(Record().Watermarks[0].WmText, "Stays");
  }
  Open();
  // Help passes exactly one address to the opener.
  Click("btnHelp");
  ASSERT_EQ(opened_urls_.size(), 1u);
  EXPECT_EQ(opened_urls_[0],
            "https://www.korvexsoft.com/video-converter/how-to-add-watermark-to-a-video.htm");
}

TEST_F(WatermarkDialogTest, TheEndOfTheSourcePausesAtTheStartAndPlayGoesOnWithTheCanvas) {
  // The mark is shown from second 0 to second 2.
  AddJob({TextMark("Late", 10, 10, 0, 2)});
  Open();
  // Seeks close to the end; reaching the end pauses the player and enables Play.
  dialog_->Player().Seek(58'000'000, {engine::sfBackward}, true);
  ASSERT_TRUE(WaitFor([&] { return Enabled("imgbtnPlay"); }));
  EXPECT_FALSE(Enabled("imgbtnpause"));
  EXPECT_TRUE(WaitFor([&] { return dialog_->Player().Paused(); }));
  Click("imgbtnPlay");
  EXPECT_FALSE(Enabled("imgbtnPlay"));
  // Play starts again from the beginning, so a frame within the mark's first two seconds must
  // reach the canvas.
  EXPECT_TRUE(WaitFor([&] {
    return dialog_->ShownTime() >= 0 && dialog_->ShownTime() < 2'000'000;
  })) << dialog_->ShownTime();
  // That frame falls inside the mark's period, so its layer is visible.
  EXPECT_TRUE(Row(0).Layer->isVisible());
}

TEST_F(WatermarkDialogTest, AShortTurnedSourceShowsItsMarksAtSecondZeroOnTheTurnedPicture) {
  AddJob({}, Sample::kMp4Rotated90);  // 320 x 240 stored, shown 240 x 320, half a second long
  Open();
  // The bars follow the turned picture: 240 wide and 320 high.
  EXPECT_EQ(Bar("trcTextHoriz").Max(), 240);
  EXPECT_EQ(Bar("trcTextVert").Max(), 320);
  ASSERT_TRUE(WaitFor([&] { return !Canvas().Background().isNull(); }));
  EXPECT_EQ(Canvas().Background().size(), QSize(240, 320));
  Click("btnAddText");
  QTest::keyClick(&Find<QLineEdit>("edt1"), Qt::Key_Return);
  // No second to choose: the period and its buttons stay off, and pressing them changes nothing.
  for (const char* control : {"trcRange", "btnStartUp1", "btnStartUpEndUp", "btnStartUpEndDown"}) {
    EXPECT_FALSE(Enabled(control)) << control;
  }
  // The button is pressed through click() rather than the mouse, and the period must still stay
  // unchanged.
  Find<QAbstractButton>("btnStartUp1").click();
  Click("btnOk");
  ASSERT_EQ(Record().Watermarks.size(), 1u);
  // With under one whole second of source, the period is written as 0 to 0.
  EXPECT_EQ(Record().Watermarks[0].StartSec, 0);
  EXPECT_EQ(Record().Watermarks[0].EndSec, 0);
}

TEST_F(WatermarkDialogTest, AnAnamorphicSourceShowsItsPixelsInTheirShape) {
  AddJob({}, Sample::kTsPal);  // 720 x 576, pixels 16:15
  Open();
  const QTransform shown = Canvas().transform();
  // The view scales horizontally 16/15 times more than vertically; if the vertical scale is 1.0,
  // the horizontal one is about 1.0667.
  EXPECT_NEAR(shown.m11() / shown.m22(), 16.0 / 15.0, 1e-6);
  // Points still convert to stored pixels: the view's corner of the frame is (0, 0).
  const QPointF corner = Canvas().ViewToFrame(Canvas().mapFromScene(QPointF(0, 0)));
  EXPECT_NEAR(corner.x(), 0, 1.5);
  EXPECT_NEAR(corner.y(), 0, 1.5);
}

}  // namespace
}  // namespace korvex::ui
