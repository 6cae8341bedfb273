// bench_batch: what converting several files at once gains. Four copies of the 720p ten-second
// sample go through the batch controller as the application converts them, with the MPEG-4
// AVI format at 640x360 and 800 kb/s with MP3 sound: once one file at a time, once two at a
// time, each with the codec threads the batch gives its tasks. Two runs of each in turn; the
// table shows the best wall times and their ratio.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/converter/media_converter.h"
#include "engine/engine_logger.h"
#include "fixtures/sample_media.h"
#include "platform/app_paths.h"
#include "platform/dialogs.h"
#include "platform/ini_file.h"
#include "platform/main_thread.h"
#include "platform/shell.h"
#include "workflow/app_settings.h"
#include "workflow/batch_controller.h"
#include "workflow/codec_threads.h"
#include "workflow/format_catalogue.h"
#include "workflow/format_defaults.h"
#include "workflow/format_profile.h"
#include "workflow/job_list.h"

namespace {

namespace fs = std::filesystem;
using namespace korvex;

constexpr int kRuns = 2;
constexpr int kFiles = 4;
constexpr int kFormatCode = 104;  // MPEG-4 AVI with MP3 sound
constexpr double kTimeTarget = 0.70;

// A question during the benchmark means its settings are wrong.
class NoDialogs : public platform::Dialogs {
 public:
  platform::DialogResult MessageBox(const std::string& caption, const std::string& text,
                                    platform::DialogIcon, platform::DialogButtons) override {
    throw std::runtime_error(caption + ": " + text);
  }
  std::vector<std::string> OpenFiles(const std::string&, const std::vector<platform::FileFilter>&,
                                     const std::string&, bool, std::string&) override {
    return {};
  }
  std::string ChooseFolder(const std::string&, const std::string&) override { return {}; }
};

class NoPowerOff : public platform::PowerOff {
 public:
  bool Request() override { return false; }
};

// The format as the settings dialog leaves it after choosing 640x360 and 800 kb/s.
void ChooseJobA(workflow::AppSettings& settings, const platform::IniFile& format_ini) {
  const workflow::FormatProfile profile(format_ini, kFormatCode);
  const std::string name = workflow::FormatCatalogue().NameOfCode(kFormatCode).value_or("");
  workflow::WriteConfirmedChoices(settings.Ini(), profile, name,
                                  workflow::FactoryDefaultChoices(profile));
  const std::string section = workflow::FormatSectionName(kFormatCode);
  settings.Ini().WriteString(section, "paraVideoSize", "640x360");
  settings.Ini().WriteString(section, "paraVideoBitRate", "800");
  settings.SetChosenFormat(name, kFormatCode);
}

// Processor time of every thread of this process so far, in seconds.
double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct BatchFigures {
  double wall = 0;
  double processor = 0;  // of all threads: processor / wall = the processors kept busy
};

// Converts every source through a batch controller, `simultaneous` at a time; the time from
// the start of the run to its end.
BatchFigures ConvertBatch(const std::vector<std::string>& sources, const std::string& folder,
                          int simultaneous) {
  const std::string output = folder + "/out";
  fs::remove_all(output);
  fs::create_directories(output);
  workflow::AppSettings settings(folder + "/" + platform::kAppIniName);
  const platform::IniFile format_ini(KORVEX_DELIVERED_FORMAT_INI);
  ChooseJobA(settings, format_ini);
  settings.SetFolder(workflow::FolderSetting::kOutput, output);
  settings.SetSimultaneous(simultaneous);

  engine::TMediaConverter converter;
  if (!converter.LoadAVLib("")) throw std::runtime_error(converter.LastErrMsg());
  workflow::JobList list;
  for (const std::string& source : sources) {
    workflow::JobRow row;
    row.Caption = source;
    row.Record = std::make_unique<workflow::TlvFilesRecord>();
    row.Record->SourceFile = source;
    list.Append(std::move(row));
  }
  NoDialogs dialogs;
  NoPowerOff power_off;
  workflow::BatchController controller({converter, list, settings, format_ini, dialogs, power_off,
                                        [](const std::string&) { return true; }});
  if (controller.BuildTasks() != static_cast<int>(sources.size()))
    throw std::runtime_error("not every file became a task");

  const auto start = std::chrono::steady_clock::now();
  const double processor_start = ProcessorSeconds();
  controller.StartRun();
  // The window's event loop runs a hand-off at once; a short slice comes near it.
  platform::MainThread::WaitPumping([&] { return !controller.Running(); }, std::chrono::hours(1),
                                    std::chrono::milliseconds(1));
  const BatchFigures figures{
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
      ProcessorSeconds() - processor_start};
  const auto& ends = controller.TaskEnds();
  if (ends.size() != sources.size() ||
      !std::all_of(ends.begin(), ends.end(), [](const auto& end) { return end.Finished; }))
    throw std::runtime_error("a file did not convert");
  return figures;
}

}  // namespace

int main() {
  engine::TEngineLogger::Instance().SetLogLevel(engine::llError);
  const std::string folder =
      (fs::temp_directory_path() / ("korvex-bench-batch-" + std::to_string(getpid()))).string();
  fs::create_directories(folder);
  std::vector<std::string> sources;
  for (int i = 0; i < kFiles; ++i) {
    sources.push_back(folder + "/source" + std::to_string(i) + ".avi");
    fs::copy_file(fixtures::SamplePath(fixtures::Sample::kAvi720p), sources.back());
  }

  std::printf("%d copies of %s, MPEG-4 AVI 640x360 800 kb/s + MP3 (format %d).\n", kFiles,
              fixtures::SamplePath(fixtures::Sample::kAvi720p).c_str(), kFormatCode);
  std::printf("Processors: %d. Best of %d runs. Target: two at once <= %.2f x one at a time.\n\n",
              workflow::ProcessorCount(), kRuns, kTimeTarget);
  BatchFigures one, two;
  try {
    for (int run = 0; run < kRuns; ++run) {
      const BatchFigures a = ConvertBatch(sources, folder, 1);
      const BatchFigures b = ConvertBatch(sources, folder, 2);
      if (run == 0 || a.wall < one.wall) one = a;
      if (run == 0 || b.wall < two.wall) two = b;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_batch: %s\n", error.what());
    fs::remove_all(folder);
    return 1;
  }
  fs::remove_all(folder);
  std::printf("%-30s %8s %8s %6s\n", "files at once (codec threads)", "wall s", "cpu s", "busy");
  const auto row = [](int at_once, const BatchFigures& figures) {
    const int threads = workflow::CodecThreadsFor(at_once);
    const std::string label = std::to_string(at_once) + " (" +
                              workflow::CodecThreadsOption(threads) +
                              (at_once > 1 ? " each)" : ")");
    std::printf("%-30s %8.3f %8.3f %6.2f\n", label.c_str(), figures.wall, figures.processor,
                figures.processor / figures.wall);
  };
  row(1, one);
  row(2, two);
  std::printf("ratio two / one: %.3f (target <= %.2f)\n", two.wall / one.wall, kTimeTarget);
  return 0;
}
