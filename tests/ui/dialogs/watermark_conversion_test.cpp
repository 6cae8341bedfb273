// End to end: a text mark and a PNG mark with transparency placed in the watermark editor, then
// converted by the batch. Inside their period the decoded output shows the marks where the
// editor's canvas showed them over the same source frame; outside it the frames are the
// source's.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "controls/track_bar2.h"
#include "engine/converter/media_converter.h"
#include "fixtures/decoded_media.h"
#include "fixtures/sample_media.h"
#include "platform/ini_file.h"
#include "platform/main_thread.h"
#include "support/counting_power_off.h"
#include "support/fake_dialogs.h"
#include "support/fine_avi_settings.h"
#include "support/temp_environment.h"
#include "ui/app/qt_main_thread.h"
#include "ui/dialogs/watermark/watermark_canvas.h"
#include "ui/dialogs/watermark/watermark_dialog.h"
#include "workflow/app_settings.h"
#include "workflow/batch_controller.h"
#include "workflow/job_list.h"

namespace korvex::ui {
namespace {

namespace fs = std::filesystem;
using fixtures::RgbPicture;
using fixtures::Sample;
using testing::kFineAviSettings;

constexpr int kFramesPerSecond = 5;  // the minute-long fixture, 160 x 120
constexpr int kBlock = 8;
// The largest difference of two blocks' mean channel values that counts as the same picture:
// what the encoder's coding errors leave, more along the edges of saturated marks, whose colour
// the 4:2:0 output keeps at half resolution. A mark changes its blocks by far more, and a mark
// two pixels off its place changes the blocks along its edges by more too.
constexpr double kSameBlock = 8;
constexpr double kSameMarkedBlock = 16;
constexpr double kMarkedBlock = 40;

QImage ImageOf(const RgbPicture& picture) {
  QImage image(picture.width, picture.height, QImage::Format_RGB32);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const fixtures::Rgb c = picture.At(x, y);
      image.setPixel(x, y, qRgb(c.r, c.g, c.b));
    }
  }
  return image;
}

// The largest difference of mean channel values over the kBlock x kBlock block at (bx, by).
double BlockDifference(const QImage& a, const QImage& b, int bx, int by) {
  double largest = 0;
  for (int channel = 0; channel < 3; ++channel) {
    double sum_a = 0, sum_b = 0;
    for (int y = by * kBlock; y < (by + 1) * kBlock; ++y) {
      for (int x = bx * kBlock; x < (bx + 1) * kBlock; ++x) {
        const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
        sum_a += channel == 0 ? qRed(pa) : channel == 1 ? qGreen(pa) : qBlue(pa);
        sum_b += channel == 0 ? qRed(pb) : channel == 1 ? qGreen(pb) : qBlue(pb);
      }
    }
    largest = std::max(largest, std::abs(sum_a - sum_b) / (kBlock * kBlock));
  }
  return largest;
}

struct Comparison {
  double largest = 0;  // the largest block difference
  int differing = 0;   // blocks differing by more than kMarkedBlock
};
Comparison Compare(const QImage& a, const QImage& b) {
  Comparison result;
  for (int by = 0; by < a.height() / kBlock; ++by) {
    for (int bx = 0; bx < a.width() / kBlock; ++bx) {
      const double difference = BlockDifference(a, b, bx, by);
      result.largest = std::max(result.largest, difference);
      if (difference > kMarkedBlock) ++result.differing;
    }
  }
  return result;
}

class WatermarkConversionTest : public testing::TempEnvironment {
 protected:
  void SetUp() override {
    TempEnvironment::SetUp();
    std::ofstream(AppData() + "/korvexavimovconverter.ini") << "[settings]\nFormatCode=104\n"
                                                            << kFineAviSettings;
    settings_ = std::make_unique<workflow::AppSettings>(AppData() + "/korvexavimovconverter.ini");
    settings_->SetFolder(workflow::FolderSetting::kOutput, Root() + "/out");
    source_ = Root() + "/clip.mkv";
    fs::copy_file(fixtures::SamplePath(Sample::kMkvMinute), source_);
    workflow::JobRow row;
    row.Caption = source_;
    row.Length = "60";
    row.TrimmedLength = "4";
    row.Record = std::make_unique<workflow::TlvFilesRecord>();
    row.Record->SourceFile = source_;
    row.Record->TrimDuration = 4'000'000;  // seconds 0 to 4 are enough
    jobs_.Append(std::move(row));
  }

  template <typename Widget>
  Widget& Find(const char* name) {
    Widget* widget = dialog_->findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }
  void Click(const char* name) { QTest::mouseClick(&Find<QAbstractButton>(name), Qt::LeftButton); }
  void DragSelected(QPointF to_centre) {
    WatermarkCanvas& canvas = dialog_->Canvas();
    const QPoint start = canvas.mapFromScene(canvas.Selected()->Location().center());
    const QPoint end = canvas.mapFromScene(to_centre);
    QTest::mousePress(canvas.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(canvas.viewport(), (start + end) / 2);
    QTest::mouseMove(canvas.viewport(), end);
    QTest::mouseRelease(canvas.viewport(), Qt::LeftButton, {}, end);
  }
  // The selected mark shows in seconds 1 and 2 only.
  void SetPeriod() {
    controls::TTrackBar2& range = Find<controls::TTrackBar2>("trcRange");
    range.SetPositionU(2);
    Click("btnStartUp1");
  }
  static bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

  QtMainThread main_thread_;
  testing::FakeDialogs dialogs_;
  testing::CountingPowerOff power_off_;
  std::unique_ptr<workflow::AppSettings> settings_;
  workflow::JobList jobs_;
  std::string source_;
  std::unique_ptr<TfrmWaterMark> dialog_;
};

TEST_F(WatermarkConversionTest, MarksStandInTheOutputWhereTheEditorPlacedThem) {
  // A red bar whose left half is opaque and right half transparent, with a half-opaque band.
  QImage png(40, 16, QImage::Format_ARGB32);
  for (int y = 0; y < png.height(); ++y) {
    for (int x = 0; x < png.width(); ++x) {
      const int alpha = x < 16 ? 255 : x < 24 ? 128 : 0;
      png.setPixel(x, y, qRgba(255, 0, 0, alpha));
    }
  }
  const std::string png_file = Root() + "/bar.png";
  ASSERT_TRUE(png.save(QString::fromStdString(png_file), "PNG"));

  dialog_ = std::make_unique<TfrmWaterMark>(nullptr, jobs_, dialogs_, *settings_, nullptr);
  dialog_->show();
  ASSERT_TRUE(WaitFor([&] { return dialog_->DurationUs() > 0 && dialog_->ShownTime() >= 0; }));
  Click("btnAddText");
  QLineEdit& editor = Find<QLineEdit>("edt1");
  QTest::keyClicks(&editor, "Korvex");
  QTest::keyClick(&editor, Qt::Key_Return);
  Find<QComboBox>("suiFontSizeCmb").setCurrentText("14");
  Find<QComboBox>("suiColorBoxcmb").setCurrentText("Yellow");
  DragSelected(QPointF(50, 30));
  SetPeriod();
  dialogs_.open_files_replies.push_back({png_file});
  Click("btnAddImage");
  Find<controls::TTrackBar2>("trcTextTran").SetPositionL(255);
  DragSelected(QPointF(100, 90));
  SetPeriod();
  ASSERT_EQ(dialog_->Rows().size(), 2u);

  // The canvas over the source frames inside the period, once the editor itself shows the
  // marks there (frames of seconds 1 and 2).
  const std::set<int> inside = {7, 13};   // 1.4 s and 2.6 s
  const std::set<int> outside = {2, 17};  // 0.4 s and 3.4 s
  std::set<int> frames = inside;
  frames.insert(outside.begin(), outside.end());
  const std::map<int, RgbPicture> sources = fixtures::DecodePictures(source_, frames);
  dialog_->Player().Pause();
  dialog_->Player().Seek(1'000'000, {engine::sfBackward}, true);
  ASSERT_TRUE(WaitFor([&] {
    dialog_->Player().StepFrame();
    QTest::qWait(50);
    return dialog_->ShownTime() / 1'000'000 == 1;
  })) << dialog_->ShownTime();
  for (const auto& row : dialog_->Rows()) ASSERT_TRUE(row.Layer->isVisible());
  std::map<int, QImage> canvas, shifted;
  for (int frame : inside) {
    WatermarkCanvas& view = dialog_->Canvas();
    view.SetBackground(ImageOf(sources.at(frame)));
    canvas[frame] = view.RenderFrame();
    // The same with the marks two pixels to the right: what a misplaced mark would look like.
    for (WatermarkLayer* layer : view.Layers()) view.MoveLayer(layer, layer->pos() + QPointF(2, 0));
    shifted[frame] = view.RenderFrame();
    for (WatermarkLayer* layer : view.Layers()) view.MoveLayer(layer, layer->pos() - QPointF(2, 0));
  }
  Click("btnOk");
  ASSERT_EQ(jobs_.Record(0).Watermarks.size(), 2u);
  dialog_.reset();

  engine::TMediaConverter converter;
  ASSERT_TRUE(converter.LoadAVLib(Root())) << converter.LastErrMsg();
  const platform::IniFile format_ini(KORVEX_DELIVERED_FORMAT_INI);
  workflow::BatchController batch(workflow::BatchContext{converter, jobs_, *settings_, format_ini,
                                                         dialogs_, power_off_,
                                                         [](const std::string&) { return true; }});
  ASSERT_EQ(batch.BuildTasks(), 1);
  batch.StartRun();
  ASSERT_TRUE(platform::MainThread::WaitPumping([&] { return !batch.Running(); },
                                                std::chrono::seconds(120)));
  std::string output;
  for (const auto& entry : fs::directory_iterator(Root() + "/out")) output = entry.path().string();
  ASSERT_FALSE(output.empty());
  const std::map<int, RgbPicture> converted = fixtures::DecodePictures(output, frames);

  for (int frame : inside) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const QImage out = ImageOf(converted.at(frame));
    ASSERT_EQ(out.size(), canvas.at(frame).size());
    EXPECT_LE(Compare(out, canvas.at(frame)).largest, kSameMarkedBlock);
    EXPECT_GT(Compare(out, shifted.at(frame)).largest, kSameMarkedBlock);
    // The marks are there: the same blocks differ much from the source.
    EXPECT_GE(Compare(out, ImageOf(sources.at(frame))).differing, 4);
  }
  for (int frame : outside) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    EXPECT_LE(Compare(ImageOf(converted.at(frame)), ImageOf(sources.at(frame))).largest,
              kSameBlock);
  }
}

}  // namespace
}  // namespace korvex::ui
