// The progress window running real batches of fixture files with a real converter and batch
// controller, driven the way a user drives it: buttons, keys and check boxes while it is up.
#include "ui/dialogs/progress_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/bitmap/bmp_file.h"
#include "engine/bitmap/jpeg_file.h"
#include "fixtures/decoded_media.h"
#include "fixtures/sample_media.h"
#include "platform/app_paths.h"
#include "platform/main_thread.h"
#include "platform/shell.h"
#include "support/counting_power_off.h"
#include "support/fake_dialogs.h"
#include "support/temp_environment.h"
#include "ui/app/qt_main_thread.h"
#include "ui/media/bitmap_image.h"
#include "ui/media/preview_letterbox.h"
#include "workflow/job_list_commands.h"
#include "workflow/progress_labels.h"
#include "workflow/snapshot_pair.h"

namespace korvex::ui {
namespace {

namespace fs = std::filesystem;
using fixtures::Sample;

// Checks the preview's placement rules as free functions, then runs real batches. Each fixture
// test loads the converter's libraries from the temporary root, points the output and snapshot
// folders there, and builds a batch controller over the converter, job list, settings, delivered
// format ini, fake dialogs, a counting power off and a folder opener that records each folder.
// AddFiles copies samples into the root and adds them as the Add command does; RunBatch builds the
// tasks, runs the window modally and waits until the controller stops. Actions during a run go
// through RunBatch's queued at_start or through When, which polls the event loop until a condition
// holds. TearDown drops the pollers and the window before the controller.
TEST(LetterboxRectTest, LargestFitCentredWithBandsRoundedHalfToEven) {
  // The full-width cases show the canvas is 372x210.
  const QSize canvas = TfrmProgress::kPreviewSize;
  const struct {
    QSize picture;
    QRect placed;
  } cases[] = {
      {{1280, 720}, {0, 0, 372, 210}},   // 16:9: full width, bands of 0.375 round to none
      {{1920, 800}, {0, 28, 372, 154}},  // wider: bands of 27.5 above and below
      {{320, 240}, {46, 0, 280, 210}},   // 4:3: full height, bands left and right
      {{372, 210}, {0, 0, 372, 210}},
      {{371, 210}, {0, 0, 372, 210}},  // bands of 0.5 round to the even 0
      {{369, 210}, {2, 0, 368, 210}},  // bands of 1.5 round to the even 2
      {{0, 210}, {}},
  };
  // The picture keeps what the rounded bands leave: for 1920x800 the fit is 372×800/1920 = 155
  // tall, bands of 27.5 become 28 and the height 210 − 56 = 154; a picture with no width gets an
  // empty rectangle.
  for (const auto& c : cases) {
    EXPECT_EQ(LetterboxRect(c.picture, canvas), c.placed)
        << c.picture.width() << "x" << c.picture.height();
  }
}

// An encoded picture whose pixels are not square is placed at the shape it shows at: PAL 16:9
// (720x576 at 64:45) fills the wide preview as 1024x576 would, not as a 5:4 picture.
TEST(LetterboxRectTest, AnamorphicPicturesArePlacedAtTheirShownShape) {
  const QSize canvas = TfrmProgress::kPreviewSize;
  // The width is scaled by the pixel shape and the height kept: 720 × 64/45 = 1024, 720 × 8/9 =
  // 640.
  EXPECT_EQ(ShownSize({720, 576}, 64.0 / 45), QSize(1024, 576));
  EXPECT_EQ(ShownSize({720, 480}, 8.0 / 9), QSize(640, 480));
  EXPECT_EQ(ShownSize({320, 240}, 1.0), QSize(320, 240));
  EXPECT_EQ(ShownSize({320, 240}, 0.0), QSize(320, 240)) << "unknown counts as square";
  // So the shown size, not the encoded one, decides the placement.
  EXPECT_EQ(LetterboxRect(ShownSize({720, 576}, 64.0 / 45), canvas),
            LetterboxRect({1024, 576}, canvas));
  EXPECT_NE(LetterboxRect(ShownSize({720, 576}, 64.0 / 45), canvas),
            LetterboxRect({720, 576}, canvas));
}

class ProgressWindowTest : public testing::TempEnvironment {
 protected:
  void SetUp() override {
    TempEnvironment::SetUp();
    // Every test needs the converter's libraries; nothing runs without them.
    ASSERT_TRUE(converter.LoadAVLib(Root())) << converter.LastErrMsg();
    settings.emplace(AppData() + "/" + platform::kAppIniName);
    settings->SetFolder(workflow::FolderSetting::kOutput, OutputFolder());
    settings->SetFolder(workflow::FolderSetting::kSnapshot, SnapshotFolder());
    // The controller holds the members above; it is built here, once settings exists, and reset in
    // TearDown.
    controller.emplace(workflow::BatchContext{converter, list, *settings, format_ini, dialogs,
                                              power_off, [this](const std::string& folder) {
                                                opened_folders.push_back(folder);
                                                return true;
                                              }});
    // owner is the window's parent widget.
    window = std::make_unique<TfrmProgress>(&owner, converter, *controller, *settings, dialogs);
  }

  void TearDown() override {
    // The pollers go first, so no queued action can run against the window or controller while
    // they are destroyed.
    pollers.clear();
    // The window goes before the controller it was given.
    window.reset();
    controller.reset();
    TempEnvironment::TearDown();
  }

  std::string OutputFolder() const { return Root() + "/out"; }
  std::string SnapshotFolder() const { return Root() + "/snaps"; }

  // Adds copies of the samples to the list as the Add command does.
  void AddFiles(const std::vector<Sample>& samples) {
    std::vector<std::string> paths;
    for (Sample sample : samples) {
      const fs::path source = fixtures::SamplePath(sample);
      // Copies are named clip0, clip1 and so on with the sample's suffix, so the first MKV becomes
      // clip0.mkv.
      paths.push_back(Root() + "/clip" + std::to_string(paths.size()) +
                      source.extension().string());
      fs::copy_file(source, paths.back());
    }
    const workflow::JobListAddContext context{converter, *settings, format_ini, dialogs};
    // Every copy must be added.
    ASSERT_EQ(workflow::AddFilesToJobList(list, paths, context), static_cast<int>(paths.size()));
  }

  // Starts the batch as the main window does: tasks built, the window shown modally. `at_start`
  // runs on the window's first turn of its event loop, before any news of the run. Returns
  // once the window has closed and the run has ended.
  void RunBatch(const std::function<void()>& at_start = {}) {
    // One task per row.
    ASSERT_EQ(controller->BuildTasks(), list.Count());
    // Queued, so at_start runs only once exec() below has started the window's event loop.
    if (at_start) QMetaObject::invokeMethod(window.get(), at_start, Qt::QueuedConnection);
    // A run that never ends fails the test instead of blocking it.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
      ADD_FAILURE() << "the window was still up";
      // reject ends exec(), so the test fails and goes on instead of hanging.
      window->reject();
    });
    watchdog.start(std::chrono::minutes(2));
    // Returns when the window closes, on its own at the end of a run or by a close from the test.
    window->exec();
    watchdog.stop();
    EXPECT_FALSE(window->isVisible());
    // The window can close before the run has fully ended, so the main thread is pumped until the
    // controller stops.
    ASSERT_TRUE(platform::MainThread::WaitPumping([this] { return !controller->Running(); },
                                                  std::chrono::minutes(2)));
  }

  // Runs `action` once on the event loop as soon as `ready` holds.
  void When(std::function<bool()> ready, std::function<void()> action) {
    // Owned by pollers until TearDown, so the timer outlives every tick it may still fire.
    auto poller = std::make_unique<QTimer>();
    QTimer* timer = poller.get();
    // ready and action are copied into the lambda; timer points into the vector's timer.
    QObject::connect(timer, &QTimer::timeout, [timer, ready, action] {
      if (!ready()) return;
      timer->stop();
      action();
    });
    // Checks every 5 ms.
    timer->start(5);
    pollers.push_back(std::move(poller));
  }

  template <typename Control>
  Control& Find(const char* name) {
    Control* control = window->findChild<Control*>(name);
    // Throws rather than returning null, so a missing control ends the test with its name.
    if (!control) throw std::runtime_error(std::string("no control ") + name);
    return *control;
  }
  QString Text(const char* label) { return Find<QLabel>(label).text(); }
  QImage Preview() { return Find<QLabel>("imgPreview").pixmap().toImage(); }
  // True only while every pixel is sky blue and the preview has its full size: the state before
  // the first frame.
  bool PreviewAllSkyBlue() {
    const QImage preview = Preview();
    for (int y = 0; y < preview.height(); ++y) {
      for (int x = 0; x < preview.width(); ++x) {
        if (preview.pixel(x, y) != TfrmProgress::kSkyBlue) return false;
      }
    }
    return preview.size() == TfrmProgress::kPreviewSize;
  }
  std::vector<std::string> Snapshots() const {
    std::vector<std::string> names;
    // No folder yet means no snapshots.
    if (!fs::exists(SnapshotFolder())) return names;
    for (const auto& entry : fs::directory_iterator(SnapshotFolder()))
      names.push_back(entry.path().filename().string());
    // Sorted, so the list compares against a fixed order.
    std::sort(names.begin(), names.end());
    return names;
  }

  QtMainThread main_thread;  // first made, last gone: every engine thread has ended by then
  QWidget owner;
  engine::TMediaConverter converter;
  workflow::JobList list;
  std::optional<workflow::AppSettings> settings;
  platform::IniFile format_ini{KORVEX_DELIVERED_FORMAT_INI};
  testing::FakeDialogs dialogs;
  testing::CountingPowerOff power_off;
  std::vector<std::string> opened_folders;
  // Built in SetUp after settings and reset in TearDown.
  std::optional<workflow::BatchController> controller;
  std::unique_ptr<TfrmProgress> window;
  std::vector<std::unique_ptr<QTimer>> pollers;
};

TEST_F(ProgressWindowTest, BatchOfTwoFilesRunsToTheEndAndTheWindowClosesItself) {
  AddFiles({Sample::kMkvVideoOnly, Sample::kAviMpeg4Mp3});
  RunBatch();

  // A run that ends on its own closes the window as accepted.
  EXPECT_EQ(window->result(), QDialog::Accepted);
  EXPECT_EQ(list.Row(0).Progress, "100%");
  EXPECT_EQ(list.Row(1).Progress, "100%");
  EXPECT_EQ(Find<QProgressBar>("progbarFile").value(), 100);
  // Second file of two.
  EXPECT_EQ(Text("lblProgress"), "[2/2]");
  EXPECT_EQ(Find<QLabel>("lblOutput").toolTip().toStdString(),
            workflow::OutputLabel(list.Row(1).Caption));
  EXPECT_FALSE(Find<QTimer>("Timer1").isActive());
  // "Open the output folder" is ticked at the start, "Shut down" is not.
  EXPECT_EQ(opened_folders, (std::vector<std::string>{OutputFolder()}));
  EXPECT_EQ(power_off.requests, 0);
  for (const workflow::BuiltTask& task : controller->Tasks()) {
    // Each output decodes at its first frame.
    EXPECT_NO_THROW(fixtures::DecodePicture(task.Output.FileName, 0)) << task.Output.FileName;
  }
}

TEST_F(ProgressWindowTest, ReportShowsItsFiguresOnOneLineEach) {
  // Lays out the unshown window so the labels have their real widths for the fit check.
  window->layout()->activate();
  QProgressBar& bar = Find<QProgressBar>("progbarFile");
  const std::string long_path = "/home/user/" + std::string(200, 'x') + ".avi";
  struct Case {
    int percent;
    std::string output;
    int maximum;  // 0: busy, the share done is not known
    int value;
  };
  // A share of -1 is unknown: the bar goes busy, with maximum and value both 0.
  const Case cases[] = {
      {40, "/home/user/clip.avi", 100, 40},
      {-1, "/home/user/clip.avi", 0, 0},
      {100, long_path, 100, 100},
  };
  for (const Case& c : cases) {
    workflow::ProgressLabels labels;
    labels.Percent = c.percent;
    labels.Time = "12 Second";
    labels.Length = "60 Second";
    labels.Size = "345 kb";
    labels.Progress = "[1/3]";
    labels.Output = c.output;
    window->ShowProgress(labels);
    EXPECT_EQ(bar.maximum(), c.maximum) << c.percent;
    EXPECT_EQ(bar.value(), c.value) << c.percent;
    EXPECT_EQ(Text("lblTime"), "12 Second");
    EXPECT_EQ(Text("lblLength"), "60 Second");
    EXPECT_EQ(Text("lblSize"), "345 kb");
    EXPECT_EQ(Text("lblProgress"), "[1/3]");
    QLabel& output = Find<QLabel>("lblOutput");
    EXPECT_EQ(output.toolTip().toStdString(), c.output);
    // The elided text fits the label's width in its own font.
    EXPECT_LE(output.fontMetrics().horizontalAdvance(output.text()), output.width());
    // A path too long for the line keeps its start and its end.
    EXPECT_TRUE(output.text().startsWith("/home/user/")) << output.text().toStdString();
    EXPECT_TRUE(output.text().endsWith(".avi")) << output.text().toStdString();
  }
}

// With two files at once, the labels show every file under way: each one's place and share,
// and their names (the whole paths in the tooltip); a file that ends leaves them.
TEST_F(ProgressWindowTest, TwoAtOnceShowEveryFileUnderWay) {
  // Two files run at once.
  settings->SetSimultaneous(2);
  AddFiles({Sample::kMkvVideoOnly, Sample::kMkvVideoOnly, Sample::kMkvVideoOnly});
  ASSERT_EQ(controller->BuildTasks(), 3);
  window->layout()->activate();
  const auto report = [&](int task, int percent) {
    engine::TProgressInfo info;
    info.TaskIndex = task;
    // percent × 10,000 of 1,000,000 is that percent: 30 gives 300,000.
    info.CurrentDuration = percent * 10'000;
    info.TotalDuration = 1'000'000;
    window->ShowProgress(workflow::MakeProgressLabels(info, 3, list.Row(task).Caption));
  };
  // Reported out of order, yet task 0 is listed before task 1.
  report(1, 30);
  report(0, 40);
  EXPECT_EQ(Text("lblProgress"), "[1/3] 40%, [2/3] 30%");
  EXPECT_EQ(Text("lblOutput"), "clip0.mkv, clip1.mkv");
  EXPECT_EQ(Find<QLabel>("lblOutput").toolTip().toStdString(),
            list.Row(0).Caption + "\n" + list.Row(1).Caption);

  engine::TTerminateInfo end;
  end.TaskIndex = 0;
  end.Finished = true;
  // Task 0 has finished: it leaves the labels, and task 2 joins with its first report.
  window->TaskEnded(end);
  report(2, 5);
  EXPECT_EQ(Text("lblProgress"), "[2/3] 30%, [3/3] 5%");
  EXPECT_EQ(Text("lblOutput"), "clip1.mkv, clip2.mkv");

  // Names too long for the line are each cut on their own: both files stay named, each with its
  // own end.
  const auto long_report = [&](int task) {
    engine::TProgressInfo info;
    info.TaskIndex = task;
    window->ShowProgress(
        workflow::MakeProgressLabels(info, 3, std::string(60, 'a' + task) + ".mkv"));
  };
  long_report(1);
  long_report(2);
  QLabel& output = Find<QLabel>("lblOutput");
  const QStringList names = output.text().split(", ");
  ASSERT_EQ(names.size(), 2) << output.text().toStdString();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(names[i].startsWith(QChar('b' + i))) << names[i].toStdString();
    EXPECT_TRUE(names[i].endsWith(".mkv")) << names[i].toStdString();
  }
  EXPECT_LE(output.fontMetrics().horizontalAdvance(output.text()), output.width());
  // Removes the three tasks built above, which never ran.
  converter.ClearTasks();
}

TEST_F(ProgressWindowTest, BeforeTheFirstFrameSnapshotSavesNothingAndCancelStopsTheRun) {
  AddFiles({Sample::kAviMpeg4Mp3});
  // Snapshot before any frame, then Cancel, both on the window's first turn of its event loop.
  RunBatch([this] {
    Find<QToolButton>("imgbtnSnap").click();
    Find<QPushButton>("btnCancel").click();
  });

  EXPECT_EQ(window->result(), QDialog::Rejected);
  // The preview still shows no frame.
  EXPECT_TRUE(PreviewAllSkyBlue());
  EXPECT_TRUE(Snapshots().empty());
  EXPECT_TRUE(dialogs.messages.empty());
  // One task end, and it is not finished.
  ASSERT_EQ(controller->TaskEnds().size(), 1u);
  EXPECT_FALSE(controller->TaskEnds()[0].Finished);
  EXPECT_NE(list.Row(0).Progress, "100%");
  // A cancelled run opens no folder.
  EXPECT_TRUE(opened_folders.empty());
}

TEST_F(ProgressWindowTest, EveryWayOfClosingStopsTheRun) {
  AddFiles({Sample::kAviMpeg4Mp3});
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"Cancel", [this] { QTest::mouseClick(&Find<QPushButton>("btnCancel"), Qt::LeftButton); }},
      {"Escape", [this] { QTest::keyClick(window.get(), Qt::Key_Escape); }},
      {"title bar", [this] { window->close(); }},
  };
  for (const auto& [way, close] : ways) {
    // Each pass is a whole run; TaskEnds holds only this pass's end.
    RunBatch(close);
    EXPECT_EQ(window->result(), QDialog::Rejected) << way;
    ASSERT_EQ(controller->TaskEnds().size(), 1u) << way;
    EXPECT_FALSE(controller->TaskEnds()[0].Finished) << way;
    EXPECT_FALSE(Find<QTimer>("Timer1").isActive()) << way;
  }
  EXPECT_TRUE(opened_folders.empty());
}

TEST_F(ProgressWindowTest, SnapshotAfterAFrameWritesThePictureAndThePreviewAsShown) {
  AddFiles({Sample::kAvi720p});
  engine::Bitmap24 full;
  QImage shown;
  QString elapsed;
  // Waits for the first frame in the preview, then captures the full picture, the preview and the
  // elapsed time before snapping and cancelling.
  When([this] { return !PreviewAllSkyBlue(); },
       [&] {
         full = controller->PreviewPicture();
         shown = Preview();
         elapsed = Text("lblElapsed");
         Find<QToolButton>("imgbtnSnap").click();
         Find<QPushButton>("btnCancel").click();
       });
  RunBatch();

  // Within the first ten seconds of the run.
  EXPECT_TRUE(elapsed.startsWith("0:00:0")) << elapsed.toStdString();
  using namespace workflow;
  // Both sizes in both formats, in sorted order.
  ASSERT_EQ(Snapshots(), (std::vector<std::string>{kSnapshotFullBmp, kSnapshotFullJpg,
                                                   kSnapshotSmallBmp, kSnapshotSmallJpg}));
  // The full BMP equals the controller's picture.
  EXPECT_TRUE(engine::ReadBmpFile(SnapshotFolder() + "/" + kSnapshotFullBmp) == full);
  const engine::Bitmap24 small = engine::ReadBmpFile(SnapshotFolder() + "/" + kSnapshotSmallBmp);
  // The small BMP is the preview exactly as shown.
  EXPECT_TRUE(small == BitmapOf(shown));
  // The full JPEG has the picture's size, the small one the preview's.
  for (const auto& [name, size] : {std::pair{kSnapshotFullJpg, QSize(full.Width(), full.Height())},
                                   std::pair{kSnapshotSmallJpg, TfrmProgress::kPreviewSize}}) {
    const engine::Bitmap24 jpeg = engine::ReadJpegFile(SnapshotFolder() + "/" + name);
    EXPECT_EQ(QSize(jpeg.Width(), jpeg.Height()), size) << name;
  }
  // The frame sits where the letterbox rule puts it, sky blue around it.
  const QRect placed =
      LetterboxRect(QSize(full.Width(), full.Height()), TfrmProgress::kPreviewSize);
  ASSERT_GT(placed.left(), 1);  // the 4:3 output stands in the wider preview
  const QRgb sky = TfrmProgress::kSkyBlue;
  // One pixel outside each side is band, two pixels inside is picture.
  EXPECT_EQ(shown.pixel(placed.left() - 1, placed.center().y()), sky);
  EXPECT_EQ(shown.pixel(placed.right() + 1, placed.center().y()), sky);
  EXPECT_NE(shown.pixel(placed.left() + 2, placed.center().y()), sky);
  EXPECT_NE(shown.pixel(placed.right() - 2, placed.center().y()), sky);
}

TEST_F(ProgressWindowTest, OpenIsTickedAgainAtEveryShowWhileShutDownKeepsTheUsersChoice) {
  AddFiles({Sample::kMkvVideoOnly});
  RunBatch([this] {
    // Open is ticked at the start, so its click unticks it; Shut down starts unticked, so its
    // click ticks it.
    Find<QCheckBox>("ckOpen").click();
    Find<QCheckBox>("ckShutDown").click();
    Find<QPushButton>("btnCancel").click();
  });
  EXPECT_EQ(window->result(), QDialog::Rejected);
  // Open stays unticked after that run closes.
  EXPECT_FALSE(Find<QCheckBox>("ckOpen").isChecked());

  bool open_at_show = false;
  bool shut_down_at_show = false;
  // The second run only reads both boxes at its start and runs to the end.
  RunBatch([&] {
    open_at_show = Find<QCheckBox>("ckOpen").isChecked();
    shut_down_at_show = Find<QCheckBox>("ckShutDown").isChecked();
  });
  // Open is ticked again, while Shut down keeps the tick of the run before.
  EXPECT_TRUE(open_at_show);
  EXPECT_TRUE(shut_down_at_show);
  EXPECT_EQ(list.Row(0).Progress, "100%");
  // The finished run opened the output folder once and asked for power off once.
  EXPECT_EQ(opened_folders.size(), 1u);
  EXPECT_EQ(power_off.requests, 1);
}

TEST_F(ProgressWindowTest, PauseAndResumeSwitchTheButtonsOfBothWindowsAndTheRunGoesOn) {
  AddFiles({Sample::kAviMpeg4Mp3});
  std::vector<bool> main_window_paused;
  // Stands for the main window, which is told every change of pause.
  window->OnPausedChanged = [&](bool paused) { main_window_paused.push_back(paused); };
  QPushButton& pause = Find<QPushButton>("btnPause");
  QPushButton& resume = Find<QPushButton>("btnResume");
  bool paused_buttons = false;
  // Waits until the controller has a preview picture, so the run is under way.
  When([this] { return !controller->PreviewPicture().Empty(); },
       [&] {
         pause.click();
         paused_buttons = !pause.isEnabled() && resume.isEnabled();
         // Queued, so Resume is clicked on a later turn, after the paused buttons were read.
         QTimer::singleShot(0, &resume, &QPushButton::click);
       });
  RunBatch();

  EXPECT_TRUE(paused_buttons);
  // Told paused, then resumed, in that order.
  EXPECT_EQ(main_window_paused, (std::vector<bool>{true, false}));
  EXPECT_TRUE(pause.isEnabled());
  EXPECT_FALSE(resume.isEnabled());
  // The run goes on after the pause and closes the window itself.
  EXPECT_EQ(window->result(), QDialog::Accepted);
  EXPECT_EQ(list.Row(0).Progress, "100%");
}

}  // namespace
}  // namespace korvex::ui
