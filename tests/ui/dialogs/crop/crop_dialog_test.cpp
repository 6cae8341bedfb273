// The crop dialog on fixture files, driven with the mouse and the keyboard as a user would:
// the picture's place, the rectangle and the margins, the result picture, and what Ok writes.
#include "ui/dialogs/crop/crop_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "controls/rect_tracker.h"
#include "controls/track_bar2.h"
#include "fixtures/anamorphic_media.h"
#include "fixtures/odd_media.h"
#include "fixtures/sample_media.h"
#include "support/fake_dialogs.h"
#include "support/temp_environment.h"
#include "ui/app/qt_main_thread.h"
#include "workflow/app_settings.h"
#include "workflow/effects/frame_effects.h"
#include "workflow/job_list.h"

namespace korvex::ui {
namespace {

using controls::TRectTracker;
using controls::TTrackBar2;
using fixtures::Sample;

class CropDialogTest : public testing::TempEnvironment {
 protected:
  void SetUp() override {
    TempEnvironment::SetUp();
    settings_ = std::make_unique<workflow::AppSettings>(AppData() + "/korvexavimovconverter.ini");
  }
  void TearDown() override {
    dialog_.reset();
    TempEnvironment::TearDown();
  }

  // A 640 x 480 clip of the known picture in the test's folder.
  std::string Clip640x480() {
    const std::string path = Root() + "/clip640x480.mkv";
    fixtures::WriteSizedClip(640, 480, 50, path);
    return path;
  }
  // A row for `path`, its job as `edit` leaves a new one; none is selected.
  void AddJob(const std::string& path,
              const std::function<void(workflow::TlvFilesRecord&)>& edit = {}) {
    workflow::JobRow row;
    row.Caption = path;
    row.Length = "2";
    row.TrimmedLength = "2";
    row.Destination = "clip_(new)_ipod.mp4";
    row.Record = std::make_unique<workflow::TlvFilesRecord>();
    row.Record->SourceFile = path;
    if (edit) edit(*row.Record);
    jobs_.Append(std::move(row));
  }
  // A new dialog (as the main window makes one for every use) shown on the first job; waits
  // until its source is open and laid out.
  void ShowDialog() {
    dialog_ = std::make_unique<TfrmCrop>(nullptr, jobs_, dialogs_, *settings_);
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    ASSERT_TRUE(WaitFor([&] { return dialog_->SourceShown(); }));
  }
  // Waits until the result shows the latest picture with the current margins.
  void WaitForDrawing() {
    ASSERT_TRUE(WaitFor([&] {
      const engine::Bitmap24 latest = dialog_->LatestFrame();
      const QSize kept = KeptSize(QSize(latest.Width(), latest.Height()), dialog_->SourceCrop());
      const engine::Bitmap24 output = dialog_->OutputFrame();
      return !output.Empty() && output.Width() == kept.width() && output.Height() == kept.height();
    }));
  }

  template <typename Widget>
  Widget& Find(const char* name) {
    Widget* widget = dialog_->findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }
  void Click(const char* name) { QTest::mouseClick(&Find<QAbstractButton>(name), Qt::LeftButton); }
  TRectTracker& Tracker() { return dialog_->Tracker(); }
  // Types `value` into a field and confirms it with Enter.
  void Type(const char* field, int value) {
    QSpinBox& box = Find<QSpinBox>(field);
    box.setFocus();
    box.selectAll();
    QTest::keyClicks(&box, QString::number(value));
    QTest::keyClick(&box, Qt::Key_Return);
  }
  // Presses the left button at `grab` (tracker coordinates), moves the pointer by `delta` over
  // the picture in steps, and releases it there; the tracker may move under the pointer.
  void Drag(QPoint grab, QPoint delta, int steps = 8) {
    TRectTracker& tracker = Tracker();
    const QPoint start = tracker.pos() + grab;
    QTest::mousePress(&tracker, Qt::LeftButton, {}, grab);
    for (int i = 1; i <= steps; ++i)
      QTest::mouseMove(&tracker, start + delta * i / steps - tracker.pos());
    QTest::mouseRelease(&tracker, Qt::LeftButton, {}, start + delta - tracker.pos());
  }
  // The left side's handle: the middle of its 5-pixel square.
  QPoint LeftHandle() { return {2, (Tracker().height() + 1) / 2 - 1}; }

  const workflow::TlvFilesRecord& Record() const { return jobs_.Record(0); }
  static bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

  QtMainThread main_thread_;  // outlives the dialog, whose player hands its events over
  testing::FakeDialogs dialogs_;
  std::unique_ptr<workflow::AppSettings> settings_;
  workflow::JobList jobs_;
  std::unique_ptr<TfrmCrop> dialog_;
};

TEST_F(CropDialogTest, AViewMarginOfTenOnA640x480SourceIsSixteenSourcePixels) {
  AddJob(Clip640x480());
  ShowDialog();
  EXPECT_EQ(jobs_.Selected(), 0);
  EXPECT_EQ(dialog_->windowTitle(), "Crop");
  EXPECT_EQ(dialog_->SourceSize(), QSize(640, 480));
  // Fitted into 420 x 303: 404 wide with 8 free at each side, shrunk by one pixel.
  EXPECT_EQ(dialog_->PictureRect(), QRect(9, 1, 402, 301));
  EXPECT_TRUE(Tracker().isVisible());
  EXPECT_EQ(Tracker().geometry(), dialog_->PictureRect());
  EXPECT_EQ(Find<QLabel>("lblOutputSize").text(), "Output: 640 x 480");

  Drag(LeftHandle(), {10, 0});
  EXPECT_EQ(Tracker().geometry(), QRect(19, 1, 392, 301));
  EXPECT_EQ(dialog_->ViewMargins(), (CropMargins{0, 0, 10, 0}));
  EXPECT_EQ(dialog_->SourceCrop(), (CropMargins{0, 0, 16, 0}));
  EXPECT_EQ(Find<QSpinBox>("spedLeft").value(), 16);
  EXPECT_EQ(Find<QLabel>("lblOutputSize").text(), "Output: 624 x 480");
  WaitForDrawing();
  EXPECT_EQ(dialog_->OutputFrame().Width(), 624);
  EXPECT_EQ(dialog_->OutputFrame().Height(), 480);

  Click("btnOk");
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(Record().CropLeftView, 10);
  EXPECT_EQ(Record().CropLeft, 16);
  EXPECT_EQ(Record().CropTop + Record().CropBottom + Record().CropRight, 0);
  // The row's texts are the job list's columns, which hold no crop: they stay.
  EXPECT_EQ(jobs_.Row(0).TrimmedLength, "2");
  EXPECT_EQ(jobs_.Row(0).Destination, "clip_(new)_ipod.mp4");

  // Shown again, the dialog starts from what Ok wrote.
  ShowDialog();
  EXPECT_EQ(Tracker().geometry(), QRect(19, 1, 392, 301));
  EXPECT_EQ(dialog_->SourceCrop(), (CropMargins{0, 0, 16, 0}));
}

TEST_F(CropDialogTest, DragsStopAtThePicturesEdge) {
  AddJob(Clip640x480());
  ShowDialog();
  const QRect picture = dialog_->PictureRect();
  // A smaller rectangle in the middle, then its middle dragged far past the left edge: it
  // stops there with its size kept.
  Type("spedLeft", 200);
  Type("spedRight", 200);
  Type("spedUp", 100);
  const QRect before = Tracker().geometry();
  ASSERT_EQ(before.width(), 402 - 2 * 126);  // 200 source pixels show as 125.6
  Drag({before.width() / 2, before.height() / 2}, {-300, 0});
  EXPECT_EQ(Tracker().geometry(),
            QRect(picture.left(), before.top(), before.width(), before.height()));
  EXPECT_EQ(dialog_->ViewMargins().left, 0);
  EXPECT_EQ(dialog_->ViewMargins().right, 402 - before.width());

  // Its right side's handle dragged far past the right edge: that edge stops there while the
  // left edge stays put.
  const QRect moved = Tracker().geometry();
  Drag({moved.width() - 3, (moved.height() + 1) / 2 - 1}, {400, 0});
  EXPECT_EQ(Tracker().geometry().left(), picture.left());
  EXPECT_EQ(Tracker().geometry().right(), picture.right());
  EXPECT_EQ(dialog_->ViewMargins().right, 0);
  // The left side's handle past the left edge: stops there too.
  Type("spedLeft", 100);
  Drag(LeftHandle(), {-200, 0});
  EXPECT_EQ(Tracker().geometry().left(), picture.left());
  EXPECT_EQ(Tracker().geometry().right(), picture.right());
}

TEST_F(CropDialogTest, KeysMoveAndResizeTheRectangleWithinThePictureAsADragDoes) {
  AddJob(Clip640x480());
  ShowDialog();
  const QRect picture = dialog_->PictureRect();
  Type("spedLeft", 200);
  Type("spedUp", 100);
  TRectTracker& tracker = Tracker();
  tracker.setFocus();
  const QRect before = tracker.geometry();
  QTest::keyClick(&tracker, Qt::Key_Left, Qt::ControlModifier);  // ten pixels
  QTest::keyClick(&tracker, Qt::Key_Up);
  EXPECT_EQ(tracker.geometry(), before.translated(-10, -1));
  EXPECT_EQ(dialog_->ViewMargins().left, before.left() - 10 - picture.left());
  EXPECT_EQ(Find<QSpinBox>("spedLeft").value(), dialog_->SourceCrop().left);
  // Shift+Left narrows the rectangle from its right edge; the left edge stays.
  QTest::keyClick(&tracker, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(tracker.geometry().left(), before.left() - 10);
  EXPECT_EQ(tracker.geometry().width(), before.width() - 1);
  // Page Up past the top: the rectangle stops at the picture's edge with its size kept.
  for (int press = 0; press < 30; ++press) QTest::keyClick(&tracker, Qt::Key_PageUp);
  EXPECT_EQ(tracker.geometry().top(), picture.top());
  EXPECT_EQ(tracker.geometry().height(), before.height());
  EXPECT_EQ(dialog_->ViewMargins().top, 0);
}

TEST_F(CropDialogTest, TypedMarginsAreEvenSourcePixelsThatLeaveTenPixelsAndMoveTheRectangle) {
  AddJob(Clip640x480());
  ShowDialog();
  Type("spedLeft", 15);
  EXPECT_EQ(Find<QSpinBox>("spedLeft").value(), 14);
  EXPECT_EQ(dialog_->SourceCrop().left, 14);
  // 14 source pixels show as 8.79 view pixels.
  EXPECT_EQ(Tracker().geometry().left(), 9 + 9);
  // The field takes no more than the side less 10; with the left margin the right one is
  // limited further.
  EXPECT_EQ(Find<QSpinBox>("spedRight").maximum(), 630);
  Type("spedRight", 620);
  EXPECT_EQ(dialog_->SourceCrop().right, 640 - 14 - 10);
  EXPECT_EQ(Find<QSpinBox>("spedRight").value(), 616);
  EXPECT_TRUE(dialog_->isVisible());  // Enter in a margin field does not close the dialog
  EXPECT_EQ(Find<QLabel>("lblOutputSize").text(), "Output: 10 x 480");
  Type("spedDown", 41);
  EXPECT_EQ(Find<QLabel>("lblOutputSize").text(), "Output: 10 x 440");
  Click("btnDefault");
  EXPECT_EQ(dialog_->SourceCrop(), (CropMargins{}));
  EXPECT_EQ(Tracker().geometry(), dialog_->PictureRect());
  EXPECT_EQ(Find<QSpinBox>("spedRight").value(), 0);

  Type("spedUp", 31);
  Click("btnOk");
  EXPECT_EQ(Record().CropTop, 30);
  EXPECT_EQ(Record().CropUpView, 19);  // 30 x 301 / 480 = 18.8
  // Shown again, the typed value stays exact (19 view pixels would be 30.3 → 30 here anyway,
  // but on a large source a view pixel covers several source pixels).
  ShowDialog();
  EXPECT_EQ(dialog_->SourceCrop().top, 30);
}

TEST_F(CropDialogTest, TheResultIsTheCroppedPictureAdjustedAsTheConversionAdjustsIt) {
  AddJob(Clip640x480());
  ShowDialog();
  Type("spedUp", 40);
  Type("spedLeft", 100);
  Click("imgbtnpause");
  ASSERT_TRUE(WaitFor([&] { return dialog_->Player().Paused(); }));
  WaitForDrawing();
  QTest::qWait(300);  // pictures decoded before the pause have reached the hook
  struct Case {
    const char* what;
    int brightness, contrast, saturation, exposure;
  };
  // Exposure alone must not run the brightness table of 255, which lowers every value by one.
  const Case cases[] = {
      {"neutral", 255, 0, 255, 0},
      {"exposure only", 255, 0, 255, 60},
      {"all four", 300, 20, 180, -40},
  };
  for (const Case& c : cases) {
    Find<TTrackBar2>("trcBrightness").SetPositionL(c.brightness);
    Find<TTrackBar2>("trcContrast").SetPositionL(c.contrast);
    Find<TTrackBar2>("trcSaturation").SetPositionL(c.saturation);
    Find<TTrackBar2>("trcExposure").SetPositionL(c.exposure);
    EXPECT_EQ(Find<QSpinBox>("spedtExposure").value(), c.exposure);
    dialog_->DrawFrames();
    const engine::Bitmap24 latest = dialog_->LatestFrame();
    ASSERT_EQ(latest.Width(), 640);
    engine::Bitmap24 expected(540, 440);
    for (int y = 0; y < 440; ++y)
      for (int x = 0; x < 540; ++x) {
        const engine::Rgb p = latest.Pixel(x + 100, y + 40);
        expected.SetPixel(x, y, p.r, p.g, p.b);
      }
    workflow::FrameEffects effects;
    effects.Brightness = c.brightness;
    effects.Contrast = c.contrast;
    effects.Saturation = c.saturation;
    effects.Exposure = c.exposure;
    workflow::ApplyFrameEffects(expected, effects, 0);
    EXPECT_TRUE(dialog_->OutputFrame() == expected) << c.what;
  }
  // Reset: the neutral values, the result the cropped picture unchanged.
  Click("btnEffectReset");
  EXPECT_EQ(Find<QSpinBox>("spedtBrightness").value(), 255);
  EXPECT_EQ(Find<TTrackBar2>("trcSaturation").PositionL(), 255);
  // A field typed into moves its bar.
  Find<QSpinBox>("spedtContrast").setValue(-30);
  EXPECT_EQ(Find<TTrackBar2>("trcContrast").PositionL(), -30);
  Click("btnOk");
  EXPECT_EQ(Record().Brightness, 255);
  EXPECT_EQ(Record().Contrast, -30);
  EXPECT_EQ(Record().Saturation, 255);
  EXPECT_EQ(Record().Exposure, 0);
}

TEST_F(CropDialogTest, ASourceWithoutVideoWritesNoCropAndKeepsTheJobsAdjustments) {
  AddJob(fixtures::SamplePath(Sample::kM4aAudioOnly), [](workflow::TlvFilesRecord& job) {
    job.CropTop = job.CropLeft = 8;
    job.CropUpView = job.CropLeftView = 5;
    job.Exposure = 30;
  });
  ShowDialog();
  EXPECT_FALSE(Tracker().isVisible());
  EXPECT_FALSE(Find<QSpinBox>("spedUp").isEnabled());
  EXPECT_FALSE(Find<TTrackBar2>("trcBrightness").isEnabled());
  EXPECT_EQ(Find<QLabel>("lblOutputSize").text(), "Output: no picture");
  Click("btnOk");
  EXPECT_EQ(Record().CropTop + Record().CropLeft + Record().CropBottom + Record().CropRight, 0);
  EXPECT_EQ(Record().CropUpView + Record().CropLeftView, 0);
  // Not the bars' starting positions (256), which would mark the job as adjusted.
  EXPECT_EQ(Record().Brightness, 255);
  EXPECT_EQ(Record().Saturation, 255);
  EXPECT_EQ(Record().Exposure, 30);
}

TEST_F(CropDialogTest, OkWritesTheFitChoiceAndOnlyOkWritesAnything) {
  struct Case {
    const char* zoom;
    const char* written;
  };
  const Case cases[] = {
      {"pan", "full"}, {"lbox", "lbox"}, {"full", "full"}, {"orig", "orig"}, {"anything", "full"}};
  AddJob(fixtures::SamplePath(Sample::kMkvVideoOnly));
  for (const Case& c : cases) {
    jobs_.Record(0).ZoomMode = c.zoom;
    ShowDialog();
    Click("btnOk");
    EXPECT_EQ(Record().ZoomMode, c.written) << c.zoom;
  }
  jobs_.Record(0).ZoomMode = "pan";
  for (const char* way : {"btnCancel", "btnClose"}) {
    ShowDialog();
    Type("spedUp", 20);
    Find<TTrackBar2>("trcExposure").SetPositionL(99);
    Click(way);
    EXPECT_FALSE(dialog_->isVisible()) << way;
    EXPECT_EQ(Record().CropTop, 0) << way;
    EXPECT_EQ(Record().Exposure, 0) << way;
    EXPECT_EQ(Record().ZoomMode, "pan") << way;
  }
}

TEST_F(CropDialogTest, AFileThatCannotBePlayedIsReportedAndOkWritesNothing) {
  AddJob(fixtures::SamplePath(Sample::kNotMedia), [](workflow::TlvFilesRecord& job) {
    job.CropTop = 8;
    job.ZoomMode = "pan";
  });
  dialog_ = std::make_unique<TfrmCrop>(nullptr, jobs_, dialogs_, *settings_);
  dialog_->show();
  ASSERT_TRUE(WaitFor([&] { return !dialogs_.messages.empty(); }));
  EXPECT_EQ(dialogs_.messages[0].caption, "Crop");
  EXPECT_FALSE(Find<QWidget>("imgbtnPlay").isEnabled());
  Click("btnOk");
  EXPECT_EQ(Record().CropTop, 8);
  EXPECT_EQ(Record().ZoomMode, "pan");
  EXPECT_EQ(Record().Brightness, 255);
}

// Pictures that do not show as stored: the margins refer to the picture as shown, in the
// stored pixels of that upright picture, which are what the conversion crops.
TEST_F(CropDialogTest, TurnedAndAnamorphicSourcesShowAsTheyAreShown) {
  const fixtures::AnamorphicClip& pal = fixtures::AnamorphicClips()[0];  // 720x576 at 64:45
  ASSERT_EQ(pal.sar_num, 64);
  const std::string pal_path = Root() + "/pal" + pal.extension;
  fixtures::WriteAnamorphicClip(pal, pal_path);
  struct Case {
    std::string path;
    QSize source;   // upright, stored pixels
    QRect picture;  // fitted by the shown shape
    int left_view, left_source, top_typed;
  };
  const Case cases[] = {
      // Stored 320x240, turned a quarter: shown 240x320, fitted 228 wide.
      {fixtures::SamplePath(Sample::kMp4Rotated90), {240, 320}, {97, 1, 226, 301}, 10, 10, 20},
      // Shown 1024x576: the full width, 237 high.
      {pal_path, {720, 576}, {1, 34, 418, 235}, 10, 16, 20},
  };
  for (const Case& c : cases) {
    jobs_.Clear();
    AddJob(c.path);
    ShowDialog();
    EXPECT_EQ(dialog_->SourceSize(), c.source) << c.path;
    EXPECT_EQ(dialog_->PictureRect(), c.picture) << c.path;
    Drag(LeftHandle(), {c.left_view, 0});
    EXPECT_EQ(dialog_->SourceCrop().left, c.left_source) << c.path;
    Type("spedUp", c.top_typed);
    WaitForDrawing();
    const engine::Bitmap24 latest = dialog_->LatestFrame();
    EXPECT_EQ(QSize(latest.Width(), latest.Height()), c.source) << c.path;
    const engine::Bitmap24 output = dialog_->OutputFrame();
    EXPECT_EQ(output.Width(), c.source.width() - c.left_source) << c.path;
    EXPECT_EQ(output.Height(), c.source.height() - c.top_typed) << c.path;
    Click("btnOk");
    EXPECT_EQ(Record().CropLeft, c.left_source) << c.path;
    EXPECT_EQ(Record().CropTop, c.top_typed) << c.path;
    EXPECT_EQ(Record().CropRight + Record().CropBottom, 0) << c.path;
  }
}

TEST_F(CropDialogTest, VolumeAndMuteAreReadAndWrittenAtOnce) {
  settings_->SetPlayerVolume(40);
  settings_->SetMute(true);
  AddJob(fixtures::SamplePath(Sample::kMkvVideoOnly));
  ShowDialog();
  TTrackBar2& volume = Find<TTrackBar2>("trcVolume");
  EXPECT_EQ(volume.Max(), 128);
  EXPECT_EQ(volume.PositionL(), 40);
  EXPECT_TRUE(Find<QAbstractButton>("imgbtnMute").isChecked());
  EXPECT_TRUE(WaitFor([&] { return dialog_->Player().Mute(); }));
  QTest::mousePress(&Find<QAbstractButton>("imgbtnMute"), Qt::LeftButton);
  QTest::mouseRelease(&Find<QAbstractButton>("imgbtnMute"), Qt::LeftButton);
  EXPECT_FALSE(settings_->Mute());
  EXPECT_FALSE(dialog_->Player().Mute());
  volume.SetPositionL(100);
  EXPECT_EQ(settings_->PlayerVolume(), 100);
  EXPECT_EQ(dialog_->Player().AudioVolume(), 100);
}

}  // namespace
}  // namespace korvex::ui
