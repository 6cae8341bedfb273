// bench_crop_dialog: the crop dialog playing ten seconds of full HD H.264 at 25 pictures a
// second (the 1080p fixture) while its result picture follows, once with all four adjustments
// away from neutral and a crop, once with neither. It reports the process's CPU time as a share
// of one core while playing, the player's pictures shown and dropped (late or while decoding)
// and their dropped share, the result pictures drawn per second, and how far the drawn frame's
// time was ahead of the playback position (median and minimum: the hook sees each picture when
// it is decoded, a little before it is due; a negative value is a result behind playback). The
// dialog runs on Qt's offscreen platform unless QT_QPA_PLATFORM names another, the sound on SDL's
// dummy device unless SDL_AUDIODRIVER names another.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controls/track_bar2.h"
#include "engine/engine_logger.h"
#include "fixtures/sample_media.h"
#include "platform/dialogs.h"
#include "process_measures.h"
#include "ui/app/qt_main_thread.h"
#include "ui/dialogs/crop/crop_dialog.h"
#include "workflow/app_settings.h"
#include "workflow/job_list.h"

namespace {

using korvex::bench::CpuSeconds;
using korvex::bench::Percentile;

using Clock = std::chrono::steady_clock;
using korvex::controls::TTrackBar2;

constexpr double kPlaySeconds = 9.5;  // the fixture lasts 10 s; its end pauses the dialog

// Messages go to standard error: nobody answers them here.
class PrintedDialogs : public korvex::platform::Dialogs {
 public:
  korvex::platform::DialogResult MessageBox(const std::string& caption, const std::string& text,
                                            korvex::platform::DialogIcon,
                                            korvex::platform::DialogButtons) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return korvex::platform::DialogResult::Ok;
  }
  std::vector<std::string> OpenFiles(const std::string&,
                                     const std::vector<korvex::platform::FileFilter>&,
                                     const std::string&, bool, std::string&) override {
    return {};
  }
  std::string ChooseFolder(const std::string&, const std::string&) override { return {}; }
};

struct Adjustments {
  int brightness, contrast, saturation, exposure;
  int crop;  // view pixels on each side
};

void RunCase(const char* name, const Adjustments& adjustments,
             korvex::workflow::AppSettings& settings) {
  PrintedDialogs dialogs;
  korvex::workflow::JobList jobs;
  korvex::workflow::JobRow row;
  row.Caption = korvex::fixtures::SamplePath(korvex::fixtures::Sample::kMp4Hd1080p);
  row.Record = std::make_unique<korvex::workflow::TlvFilesRecord>();
  row.Record->SourceFile = row.Caption;
  // In the dialog's view pixels: 20 of them are 92 source pixels of a 1920x1080 picture.
  row.Record->CropUpView = row.Record->CropDownView = adjustments.crop;
  row.Record->CropLeftView = row.Record->CropRightView = adjustments.crop;
  jobs.Append(std::move(row));

  korvex::ui::TfrmCrop dialog(nullptr, jobs, dialogs, settings);
  dialog.show();
  const auto opened_by = Clock::now() + std::chrono::seconds(20);
  while (!dialog.SourceShown() && Clock::now() < opened_by)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  if (!dialog.SourceShown()) {
    std::fprintf(stderr, "the dialog did not open its source\n");
    std::exit(1);
  }
  const struct {
    const char* bar;
    int value;
  } bars[] = {{"trcBrightness", adjustments.brightness},
              {"trcContrast", adjustments.contrast},
              {"trcSaturation", adjustments.saturation},
              {"trcExposure", adjustments.exposure}};
  for (const auto& bar : bars) dialog.findChild<TTrackBar2*>(bar.bar)->SetPositionL(bar.value);

  // Every 5 ms: a new result picture is counted with its frame's time against playback's.
  int64_t last_drawn = -1;
  int drawings = 0;
  std::vector<double> aheads_ms;
  QTimer watcher;
  watcher.setInterval(5);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    const int64_t drawn = dialog.OutputPts();
    if (drawn == last_drawn || drawn < 0) return;
    last_drawn = drawn;
    ++drawings;
    const int64_t position = dialog.Player().CurrentPosition();
    if (position >= 0) aheads_ms.push_back((drawn - position) / 1000.0);
  });
  const auto before = dialog.Player().PlaybackStatistics();
  const double cpu_before = CpuSeconds();
  const auto start = Clock::now();
  // The event loop sleeps between events, as the application's does: the measured CPU time
  // is the dialog's and the player's.
  QEventLoop loop;
  QTimer end;
  end.setSingleShot(true);
  QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (dialog.Player().CurrentPosition() >= kPlaySeconds * 1e6) loop.quit();
  });
  watcher.start();
  end.start(static_cast<int>(kPlaySeconds * 1000));
  loop.exec();
  watcher.stop();
  const double cpu = CpuSeconds() - cpu_before;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const auto after = dialog.Player().PlaybackStatistics();
  dialog.reject();

  const int64_t shown = after.shown - before.shown;
  const int64_t late = after.dropped_late - before.dropped_late;
  const int64_t skipped = after.dropped_decoding - before.dropped_decoding;
  const int64_t all = shown + late + skipped;
  std::printf("%-34s %6.1f %%  %5lld %5lld %5lld  %6.2f %%  %6.1f  %7.1f %7.1f\n", name,
              100 * cpu / wall, static_cast<long long>(shown), static_cast<long long>(late),
              static_cast<long long>(skipped), all > 0 ? 100.0 * (late + skipped) / all : NAN,
              drawings / wall, Percentile(aheads_ms, 0.5),
              aheads_ms.empty() ? NAN : *std::min_element(aheads_ms.begin(), aheads_ms.end()));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM",
         std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen", 1);
  setenv("SDL_AUDIODRIVER",
         std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "dummy", 1);
  korvex::engine::TEngineLogger::Instance().SetLogLevel(korvex::engine::llQuiet);
  QApplication application(argc, argv);
  korvex::ui::QtMainThread main_thread;
  // The fixture is written before anything is measured.
  korvex::fixtures::SamplePath(korvex::fixtures::Sample::kMp4Hd1080p);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("bench_crop_dialog." + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  korvex::workflow::AppSettings settings((folder / "korvexavimovconverter.ini").string());

  // The figures hold for a machine at rest; say how busy this one was.
  double load = 0;
  if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(file, "%lf", &load) != 1) load = 0;
    std::fclose(file);
  }
  std::printf("load average (1 min) at start: %.2f on %u cores\n", load,
              std::thread::hardware_concurrency());
  std::printf("%-34s %8s  %17s  %8s  %6s  %15s\n", "case", "CPU", "player pictures", "dropped",
              "result", "ahead of shown ms");
  std::printf("%-34s %8s  %5s %5s %5s  %8s  %6s  %7s %7s\n", "", "1 core", "shown", "late", "skip",
              "share", "per s", "median", "min");
  RunCase("1080p25, four adjustments + crop", {320, 25, 150, 40, 20}, settings);
  RunCase("1080p25, neutral, no crop", {255, 0, 255, 0, 0}, settings);
  std::filesystem::remove_all(folder);
  return 0;
}
