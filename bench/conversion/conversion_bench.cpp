// bench_conversion: the transcoder against the floor. Each job converts the 720p ten-second
// sample twice, through the engine's transcoder and through the direct loop of
// direct_conversion.cpp with the same encoder settings, seven times each in turn. Every run is
// a child process of its own, so that its peak memory is its own. The table shows the best
// time and the highest peak of each side, and the frames and samples that both outputs decode
// to, which must agree for the comparison to be fair.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "child_run.h"
#include "conversion_job.h"
#include "decoded_counts.h"
#include "direct_conversion.h"
#include "engine/engine_logger.h"
#include "fixtures/sample_media.h"
#include "transcoder_conversion.h"

namespace {

using namespace korvex::bench;

constexpr int kRuns = 7;
constexpr double kTimeTarget = 1.05;
constexpr double kMemoryTarget = 1.2;

struct SideFigures {
  double best_seconds = 0;
  double peak_megabytes = 0;
  bool succeeded = true;
};

void Add(SideFigures& side, const RunFigures& run, int index) {
  side.succeeded = side.succeeded && run.succeeded;
  if (index == 0 || run.seconds < side.best_seconds) side.best_seconds = run.seconds;
  if (run.peak_megabytes > side.peak_megabytes) side.peak_megabytes = run.peak_megabytes;
}

// "250 frames, 442368 samples", or why the file does not decode.
std::string CountsText(const std::string& path, DecodedCounts& counts) {
  try {
    counts = CountDecoded(path);
    return std::to_string(counts.video_frames) + " frames, " +
           std::to_string(counts.audio_samples) + " samples";
  } catch (const std::exception& error) {
    counts.video_frames = -1;
    return std::string("does not decode: ") + error.what();
  }
}

// Both outputs decode, to the same number of frames.
bool ShowOutputCheck(const std::string& job, const std::string& floor_output,
                     const std::string& our_output) {
  DecodedCounts floor, ours;
  const std::string floor_text = CountsText(floor_output, floor);
  const std::string our_text = CountsText(our_output, ours);
  const bool fair = floor.video_frames >= 0 && floor.video_frames == ours.video_frames;
  std::printf("  %s: floor %s; ours %s%s\n", job.c_str(), floor_text.c_str(), our_text.c_str(),
              fair ? "" : "  (NOT COMPARABLE)");
  return fair;
}

// A folder of its own for the outputs, removed at the end.
class OutputFolder {
 public:
  OutputFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvex-bench-conversion-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~OutputFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

int main() {
  korvex::engine::TEngineLogger::Instance().SetLogLevel(korvex::engine::llError);
  std::string error;
  if (!LoadConverterLibraries(error)) {
    std::fprintf(stderr, "bench_conversion: %s\n", error.c_str());
    return 1;
  }
  OutputFolder folder;
  if (folder.Path().empty()) {
    std::perror("bench_conversion: mkdtemp");
    return 1;
  }
  // Writing the sample would leave heap behind in this process that every child starts with,
  // so a child writes it (or finds it in the cache).
  const auto sample = korvex::fixtures::Sample::kAvi720p;
  if (!RunInChild("sample", [sample] { korvex::fixtures::SamplePath(sample); }).succeeded) return 1;
  const std::string input = korvex::fixtures::SamplePath(sample);

  std::printf(
      "Source: %s\nBest of %d runs; peak memory includes the %.1f MB this process holds "
      "when it forks. Targets: time ratio <= %.2f, memory ratio <= %.2f.\n\n",
      input.c_str(), kRuns, OwnResidentMegabytes(), kTimeTarget, kMemoryTarget);
  std::printf("%-30s %9s %9s %6s %9s %9s %6s\n", "job", "floor s", "ours s", "ratio", "floor MB",
              "ours MB", "ratio");

  bool all_succeeded = true;
  std::vector<std::pair<std::string, std::string>> outputs;  // floor, ours of each job
  const std::vector<ConversionJob> jobs = BenchmarkJobs();
  for (const ConversionJob& job : jobs) {
    const std::string floor_output = folder.Path() + "/floor" + job.file_suffix;
    const std::string our_output = folder.Path() + "/ours" + job.file_suffix;
    SideFigures floor, ours;
    for (int run = 0; run < kRuns; ++run) {
      Add(floor,
          RunInChild(job.name + " (floor)",
                     [&] { ConvertDirectly(input, floor_output, job.direct); }),
          run);
      Add(ours,
          RunInChild(job.name + " (ours)",
                     [&] { ConvertWithTranscoder(input, our_output, job.output_options); }),
          run);
    }
    all_succeeded = all_succeeded && floor.succeeded && ours.succeeded;
    std::printf("%-30s %9.3f %9.3f %6.3f %9.1f %9.1f %6.3f%s\n", job.name.c_str(),
                floor.best_seconds, ours.best_seconds, ours.best_seconds / floor.best_seconds,
                floor.peak_megabytes, ours.peak_megabytes,
                ours.peak_megabytes / floor.peak_megabytes,
                floor.succeeded && ours.succeeded ? "" : "  (a run failed)");
    outputs.emplace_back(floor_output, our_output);
  }
  // Decoding here leaves heap behind in this process, so it comes after the last run.
  std::printf("\nDecoded outputs:\n");
  for (size_t i = 0; i < jobs.size(); ++i) {
    const bool fair = ShowOutputCheck(jobs[i].name, outputs[i].first, outputs[i].second);
    all_succeeded = all_succeeded && fair;
  }
  return all_succeeded ? 0 : 1;
}
