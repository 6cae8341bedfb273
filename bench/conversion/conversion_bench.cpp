// bench_conversion: the transcoder against the floor. Each job converts its sample twice,
// through the engine's transcoder and through the direct loop of direct_conversion.cpp with
// the same encoder and thread settings, seven times each in turn (or as often as the first
// argument says; a second argument keeps only the jobs whose name holds it). The jobs are the
// letterboxed MPEG-4 AVI and the H.264 MP4 of the 720p ten-second sample and the 1080p ten-second
// H.264 sample to 720p H.264, each with one thread per codec and again with "threads=auto", then
// the web and device formats of the 720p sample (H.265, VP9, AV1, GIF) with "threads=auto"; the AV1
// job's time is also held against the sample's length, which it must convert in real time or
// faster. Every run is a child process of its own, so that its peak memory is its own. The table
// shows the best time and the highest peak of each side, then what the threads gain on each side,
// each job as the application runs it now against the same job with all its work on one thread as
// before, and the frames and samples that both outputs decode to, which must agree for the
// comparison to be fair.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "child_run.h"
#include "conversion_job.h"
#include "decoded_counts.h"
#include "direct_conversion.h"
#include "engine/engine_logger.h"
#include "fixtures/sample_media.h"
#include "transcoder_conversion.h"
#include "web_format_jobs.h"

namespace {

using namespace korvex::bench;

constexpr int kDefaultRuns = 7;
constexpr double kTimeTarget = 1.05;
constexpr double kMemoryTarget = 1.2;
// The 1080p job as the application runs it now, against the single-threaded loop of before.
constexpr double kHdAgainstOneThreadTarget = 0.70;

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

// The single-threaded jobs (their number in `single_threaded`), then each again with the
// threads the libraries choose, then the web and device formats.
std::vector<ConversionJob> AllJobs(size_t& single_threaded) {
  std::vector<ConversionJob> jobs = BenchmarkJobs();
  jobs.push_back(HdJob());
  single_threaded = jobs.size();
  for (size_t i = 0; i < single_threaded; ++i) jobs.push_back(WithAutoThreads(jobs[i]));
  for (ConversionJob& job : WebFormatJobs()) jobs.push_back(std::move(job));
  return jobs;
}

// The AV1 job's speed against the sample's own length.
void ShowAv1RealTime(const std::vector<ConversionJob>& jobs,
                     const std::vector<SideFigures>& ours_all) {
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].name != kAv1JobName) continue;
    const double seconds =
        static_cast<double>(korvex::fixtures::Facts(jobs[i].source).duration_us) / 1e6;
    std::printf(
        "\nAV1 against real time: %.1f s of 720p converted in %.3f s, %.2f x real time "
        "(target >= 1) with %u processors\n",
        seconds, ours_all[i].best_seconds, seconds / ours_all[i].best_seconds,
        std::thread::hardware_concurrency());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : kDefaultRuns;
  if (runs < 1) {
    std::fprintf(stderr,
                 "usage: bench_conversion [runs per side, 1 or more] [part of the job names]\n");
    return 2;
  }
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
  size_t single_threaded = 0;
  std::vector<ConversionJob> jobs = AllJobs(single_threaded);
  // Only the jobs whose name holds the text: their own rows, without the comparisons of the
  // thread settings, which need every job.
  if (argc > 2) {
    const std::string wanted = argv[2];
    std::erase_if(
        jobs, [&](const ConversionJob& job) { return job.name.find(wanted) == std::string::npos; });
    single_threaded = 0;
  }
  // Writing a sample would leave heap behind in this process that every child starts with,
  // so a child writes it (or finds it in the cache).
  std::set<korvex::fixtures::Sample> sources;
  for (const ConversionJob& job : jobs) sources.insert(job.source);
  for (const auto sample : sources) {
    if (!RunInChild("sample", [sample] { korvex::fixtures::SamplePath(sample); }).succeeded)
      return 1;
    std::printf("Source: %s\n", korvex::fixtures::SamplePath(sample).c_str());
  }

  std::printf(
      "Best of %d runs; peak memory includes the %.1f MB this process holds when it forks. "
      "Targets: time ratio <= %.2f, memory ratio <= %.2f.\n\n",
      runs, OwnResidentMegabytes(), kTimeTarget, kMemoryTarget);
  std::printf("%-46s %9s %9s %6s %9s %9s %6s\n", "job", "floor s", "ours s", "ratio", "floor MB",
              "ours MB", "ratio");

  bool all_succeeded = true;
  std::vector<std::pair<std::string, std::string>> outputs;  // floor, ours of each job
  std::vector<SideFigures> floors, ours_all;
  for (size_t index = 0; index < jobs.size(); ++index) {
    const ConversionJob& job = jobs[index];
    const std::string input = korvex::fixtures::SamplePath(job.source);
    const std::string name = std::to_string(index);
    const std::string floor_output = folder.Path() + "/floor" + name + job.file_suffix;
    const std::string our_output = folder.Path() + "/ours" + name + job.file_suffix;
    SideFigures floor, ours;
    for (int run = 0; run < runs; ++run) {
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
    std::printf("%-46s %9.3f %9.3f %6.3f %9.1f %9.1f %6.3f%s\n", job.name.c_str(),
                floor.best_seconds, ours.best_seconds, ours.best_seconds / floor.best_seconds,
                floor.peak_megabytes, ours.peak_megabytes,
                ours.peak_megabytes / floor.peak_megabytes,
                floor.succeeded && ours.succeeded ? "" : "  (a run failed)");
    std::fflush(stdout);
    outputs.emplace_back(floor_output, our_output);
    floors.push_back(floor);
    ours_all.push_back(ours);
  }
  ShowAv1RealTime(jobs, ours_all);
  if (single_threaded > 0)
    std::printf("\nThreads auto against one thread per codec (time ratio):\n");
  for (size_t i = 0; i < single_threaded; ++i) {
    const size_t threaded = i + single_threaded;
    std::printf("  %-40s floor %6.3f   ours %6.3f\n", jobs[i].name.c_str(),
                floors[threaded].best_seconds / floors[i].best_seconds,
                ours_all[threaded].best_seconds / ours_all[i].best_seconds);
  }
  // Before the engine's codecs took the machine's threads and its loop a picture stage, every
  // job ran as the single-threaded jobs here with all the work on one thread.
  if (single_threaded > 0)
    std::printf(
        "\nAs the application runs each job now (threads auto) against one thread for all "
        "the work, as before (time ratio; target for the 1080p job <= %.2f):\n",
        kHdAgainstOneThreadTarget);
  for (size_t i = 0; i < single_threaded; ++i) {
    const ConversionJob& job = jobs[i];
    const std::string input = korvex::fixtures::SamplePath(job.source);
    const std::string output = folder.Path() + "/one_thread" + job.file_suffix;
    SideFigures one_thread;
    for (int run = 0; run < runs; ++run)
      Add(one_thread,
          RunInChild(job.name + " (one thread)",
                     [&] { ConvertWithTranscoder(input, output, job.output_options, false); }),
          run);
    all_succeeded = all_succeeded && one_thread.succeeded;
    const double now = ours_all[i + single_threaded].best_seconds;
    std::printf("  %-40s one thread %6.3f s   now %6.3f s   ratio %6.3f%s\n", job.name.c_str(),
                one_thread.best_seconds, now, now / one_thread.best_seconds,
                one_thread.succeeded ? "" : "  (a run failed)");
  }
  // Decoding here leaves heap behind in this process, so it comes after the last run.
  std::printf("\nDecoded outputs:\n");
  for (size_t i = 0; i < jobs.size(); ++i) {
    const bool fair = ShowOutputCheck(jobs[i].name, outputs[i].first, outputs[i].second);
    all_succeeded = all_succeeded && fair;
  }
  return all_succeeded ? 0 : 1;
}
