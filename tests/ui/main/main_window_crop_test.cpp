// Edit > Crop from the main window, and a cropped, adjusted job converted by the batch: what the
// dialog's result picture shows is what the conversion writes.
#include <QImage>
#include <QMenu>
#include <QSpinBox>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <functional>

#include "controls/track_bar2.h"
#include "fixtures/decoded_media.h"
#include "fixtures/odd_media.h"
#include "main_window_test_support.h"
#include "ui/dialogs/crop/crop_dialog.h"
#include "ui/dialogs/progress_window.h"
#include "ui/media/bitmap_image.h"
#include "workflow/format_profile.h"

namespace korvex::ui {
namespace {

namespace fs = std::filesystem;

class MainWindowCropTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    fs::create_directories(OutputFolder());
    window->Settings().SetFolder(workflow::FolderSetting::kOutput, OutputFolder());
    source_ = Root() + "/clip640x480.mkv";
    fixtures::WriteSizedClip(640, 480, 50, source_);
  }

  // Runs Edit > Crop; `drive` is called on the shown dialog every 20 ms until it returns true
  // (the dialog is modal: it is driven from the event loop it runs).
  void CropThroughMenu(const std::function<bool(TfrmCrop&)>& drive) {
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      TfrmCrop* crop = window->CropDialog();
      if (!crop || !crop->isVisible() || !crop->SourceShown()) return;
      if (drive(*crop)) watcher.stop();
    });
    watcher.start();
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
      ADD_FAILURE() << "the crop dialog was not closed";
      if (window->CropDialog()) window->CropDialog()->reject();
    });
    deadline.start(30'000);
    for (QAction* action : window->EditMenu().actions()) {
      if (action->text() == "&Crop") action->trigger();
    }
  }

  std::string TheOutput() const {
    for (const auto& entry : fs::directory_iterator(OutputFolder())) return entry.path().string();
    return "";
  }

  std::string source_;
};

TEST_F(MainWindowCropTest, CropOpensANewDialogOnTheSelectedRowAfterThePreviewStops) {
  AddThroughDialog({source_});
  Click("imgbtnPlay");
  ASSERT_FALSE(window->Player().FileName().empty());
  window->Settings().SetMute(false);
  bool marked_seen = false;
  bool preview_stopped = false;
  CropThroughMenu([&](TfrmCrop& crop) {
    crop.setProperty("shown before", true);
    preview_stopped = window->Player().FileName().empty();
    // The dialog's mute button writes the setting, which the main window reads afterwards.
    QTest::mousePress(crop.findChild<QAbstractButton*>("imgbtnMute"), Qt::LeftButton);
    crop.reject();
    return true;
  });
  EXPECT_TRUE(preview_stopped);
  EXPECT_TRUE(Find<QAbstractButton>("imgbtnMute")->isChecked());
  CropThroughMenu([&](TfrmCrop& crop) {
    // Made anew, so that it starts from the job.
    marked_seen = crop.property("shown before").isValid();
    crop.reject();
    return true;
  });
  EXPECT_FALSE(marked_seen);
}

// Each fit mode puts the cropped, adjusted picture into the format's frame: the output has the
// frame's size, and where it shows the picture its pixels are the dialog's result for the same
// frame, scaled to the part of the frame it fills, within what the encoder changes.
TEST_F(MainWindowCropTest, TheConversionWritesWhatTheDialogShows) {
  struct Case {
    const char* zoom;
    const char* size;
    QRect picture;  // where the picture lies in the output frame
  };
  const Case cases[] = {
      {"full", "320x240", {0, 0, 320, 240}},
      // 640x480 into 480x320 keeps its shape with bars of 26 pixels left and right.
      {"lbox", "480x320", {26, 0, 428, 320}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    window->ClearList();
    for (const auto& entry : fs::directory_iterator(OutputFolder())) fs::remove(entry.path());
    const std::string section = workflow::FormatSectionName(window->Settings().FormatCode());
    window->Settings().Ini().WriteString(section, "parazoom", c.zoom);
    window->Settings().Ini().WriteString(section, "paraVideoSize", c.size);
    window->Settings().Ini().WriteString(section, "paraVideoBitRate", "3000");
    AddThroughDialog({source_});

    engine::Bitmap24 shown;
    int64_t shown_pts = -1;
    int step = 0;
    CropThroughMenu([&](TfrmCrop& crop) {
      auto field = [&](const char* name) { return crop.findChild<QSpinBox*>(name); };
      auto bar = [&](const char* name) { return crop.findChild<controls::TTrackBar2*>(name); };
      if (step == 0) {
        // Margins of different sizes, so that sides mixed up would show.
        field("spedLeft")->setValue(100);
        field("spedRight")->setValue(20);
        field("spedUp")->setValue(60);
        bar("trcBrightness")->SetPositionL(320);
        bar("trcContrast")->SetPositionL(25);
        bar("trcSaturation")->SetPositionL(150);
        bar("trcExposure")->SetPositionL(40);
        QTest::mouseClick(crop.findChild<QAbstractButton*>("imgbtnpause"), Qt::LeftButton);
      }
      // Some ticks after the pause, the pictures decoded before it have reached the hook.
      if (++step < 20 || !crop.Player().Paused()) return false;
      crop.DrawFrames();
      shown = crop.OutputFrame();
      shown_pts = crop.OutputPts();
      QTest::mouseClick(crop.findChild<QAbstractButton*>("btnOk"), Qt::LeftButton);
      return true;
    });
    const workflow::TlvFilesRecord& job = window->Jobs().Record(0);
    ASSERT_EQ(job.CropLeft, 100);
    ASSERT_EQ(job.CropTop, 60);
    ASSERT_EQ(job.Brightness, 320);
    ASSERT_EQ(QSize(shown.Width(), shown.Height()), QSize(520, 420));
    ASSERT_GE(shown_pts, 0);

    RunBatch();
    const std::string output = TheOutput();
    ASSERT_FALSE(output.empty());
    const int index = static_cast<int>(std::lround(shown_pts * 25 / 1e6));
    const fixtures::RgbPicture written = fixtures::DecodePicture(output, index);
    const QSize frame = QSize(QString(c.size).section('x', 0, 0).toInt(),
                              QString(c.size).section('x', 1, 1).toInt());
    ASSERT_EQ(QSize(written.width, written.height), frame);

    const QImage expected =
        ImageView(shown)
            .scaled(c.picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB888);
    double total = 0;
    int far_off = 0, count = 0;
    for (int y = 0; y < c.picture.height(); ++y)
      for (int x = 0; x < c.picture.width(); ++x) {
        const QRgb want = expected.pixel(x, y);
        const fixtures::Rgb got = written.At(c.picture.left() + x, c.picture.top() + y);
        const int difference = std::abs(qRed(want) - got.r) + std::abs(qGreen(want) - got.g) +
                               std::abs(qBlue(want) - got.b);
        total += difference / 3.0;
        if (difference / 3 > 40) ++far_off;
        ++count;
      }
    // Sharp colour edges lose some of their colour to the encoder's halved chroma; the rest
    // matches closely.
    EXPECT_LT(total / count, 4.0);
    EXPECT_LT(far_off, count / 50);
    // The bars are black.
    for (int x : {0, c.picture.left() / 2}) {
      if (x >= c.picture.left()) continue;
      const fixtures::Rgb bar_pixel = written.At(x, frame.height() / 2);
      EXPECT_LT(bar_pixel.r + bar_pixel.g + bar_pixel.b, 60);
    }
  }
}

}  // namespace
}  // namespace korvex::ui
