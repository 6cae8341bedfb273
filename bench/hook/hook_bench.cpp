// bench_hook: what the per-frame hook costs. Each job of the conversion benchmark converts the
// 720p ten-second sample through the converter component twice, on a worker thread and with
// the codecs on the machine's threads as the application runs it: once plainly, once with a
// hook handler that reads and writes every byte of every picture (it inverts the picture), so
// that every frame makes the whole trip to the bitmap and back. Seven runs of each in turn (or
// as many as the first argument says), each a child process of its own; the table shows the
// best times, their ratio, the job's target and the processor time of those runs. Then the
// hook's own work on one picture of the sample's size, which no conversion can avoid: three
// passes over the 2.7 MB bitmap.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_run.h"
#include "conversion_job.h"
#include "engine/converter/media_converter.h"
#include "engine/converter/rgb_converter.h"
#include "engine/engine_logger.h"
#include "engine/library_objects.h"
#include "fixtures/sample_media.h"
#include "platform/main_thread.h"

namespace {

using namespace korvex;
using namespace korvex::bench;

constexpr int kDefaultRuns = 7;
// Hooked over plain time of each job of BenchmarkJobs(), in its order: the light MPEG-4 job
// has the least time of its own to hide the hook's passes in.
constexpr double kTimeTargets[] = {1.20, 1.10};

// Inverts every byte of the picture (the row padding too), eight at a time, as a handler
// that touches every pixel would at best.
void InvertPicture(engine::Bitmap24& bitmap) {
  uint8_t* bytes = bitmap.Data();
  const size_t size = bitmap.SizeBytes();
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    word = ~word;
    std::memcpy(bytes + i, &word, 8);
  }
  for (; i < size; ++i) bytes[i] = static_cast<uint8_t>(~bytes[i]);
}

// One run of the converter with one task on a worker thread, as the application runs it: the
// hook is called on the task's own threads, beside the encoding.
void Convert(const std::string& input, const std::string& output, const std::string& options,
             bool hook) {
  engine::TMediaConverter converter;
  if (!converter.LoadAVLib("")) throw std::runtime_error(converter.LastErrMsg());
  std::atomic<int> hooked = 0;
  if (hook)
    converter.SetOnCustomHook([&](engine::TCustomMediaConverter*, engine::THookInfo* info) {
      InvertPicture(*info->Bitmap);
      ++hooked;
    });
  std::mutex mutex;
  std::string error;
  bool run_ended = false;
  converter.SetOnTerminate([&](engine::TCustomMediaConverter*, const engine::TTerminateInfo& info) {
    std::lock_guard lock(mutex);
    if (info.HasError) error = info.ErrorMessage;
    if (info.TaskIndex < 0) run_ended = true;
  });
  const int task = converter.AddTask(input);
  if (task < 0) throw std::runtime_error(converter.LastErrMsg());
  engine::TOutputOptions record;
  record.ExtOptions = options;
  record.CustomHook = hook;
  if (!converter.SetOutputFile(task, output, &record))
    throw std::runtime_error(converter.LastErrMsg());
  converter.StartTask(1);
  platform::MainThread::WaitPumping(
      [&] {
        std::lock_guard lock(mutex);
        return run_ended;
      },
      std::chrono::hours(1), std::chrono::milliseconds(1));
  std::lock_guard lock(mutex);
  if (!error.empty()) throw std::runtime_error(error);
  if (hook && hooked != 250) throw std::runtime_error(std::to_string(hooked) + " frames hooked");
}

// The hook's own work on one 1280x720 4:2:0 picture, in milliseconds: the picture into the
// bitmap, the handler above, and the bitmap back into a new picture; each the best of 50.
struct FrameCosts {
  double to_bitmap = 0, handler = 0, back = 0;
};

FrameCosts MeasureFrameCosts() {
  using Clock = std::chrono::steady_clock;
  engine::FramePtr picture(av_frame_alloc());
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = 1280;
  picture->height = 720;
  if (av_frame_get_buffer(picture.get(), 0) < 0) throw std::runtime_error("no picture buffer");
  for (int plane = 0; plane < 3; ++plane)
    std::memset(picture->data[plane], 90 + 40 * plane,
                static_cast<size_t>(picture->linesize[plane]) * (plane ? 360 : 720));
  engine::RgbConverter converter;
  FrameCosts best{1e9, 1e9, 1e9};
  const auto time = [](const auto& step) {
    const auto start = Clock::now();
    step();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  for (int i = 0; i < 50; ++i) {
    best.to_bitmap = std::min(best.to_bitmap, time([&] { converter.ToRgb(*picture); }));
    best.handler = std::min(best.handler, time([&] { InvertPicture(converter.Bitmap()); }));
    best.back = std::min(best.back, time([&] { converter.FromRgb(*picture); }));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : kDefaultRuns;
  if (runs < 1) {
    std::fprintf(stderr, "usage: bench_hook [runs per side, 1 or more]\n");
    return 2;
  }
  engine::TEngineLogger::Instance().SetLogLevel(engine::llError);
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("korvex-bench-hook-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(folder);
  const auto sample = fixtures::Sample::kAvi720p;
  if (!RunInChild("sample", [sample] { fixtures::SamplePath(sample); }).succeeded) return 1;
  const std::string input = fixtures::SamplePath(sample);

  std::printf("Source: %s\nBest of %d runs.\n\n", input.c_str(), runs);
  std::printf("%-46s %8s %8s %6s %6s %8s %8s\n", "job", "plain s", "hooked s", "ratio", "target",
              "plain cpu", "hooked cpu");
  bool all_succeeded = true;
  // Each job as the application runs it: the codecs take the machine's threads.
  std::vector<ConversionJob> jobs;
  for (const ConversionJob& job : BenchmarkJobs()) jobs.push_back(WithAutoThreads(job));
  if (jobs.size() != std::size(kTimeTargets)) {
    std::fprintf(stderr, "bench_hook: a target for each job is missing\n");
    return 1;
  }
  for (size_t index = 0; index < jobs.size(); ++index) {
    const ConversionJob& job = jobs[index];
    const std::string output = folder + "/out" + job.file_suffix;
    RunFigures plain, hooked;  // the fastest run of each side
    bool succeeded = true;
    for (int run = 0; run < runs; ++run) {
      const RunFigures a = RunInChild(job.name + " (plain)",
                                      [&] { Convert(input, output, job.output_options, false); });
      const RunFigures b = RunInChild(job.name + " (hooked)",
                                      [&] { Convert(input, output, job.output_options, true); });
      succeeded = succeeded && a.succeeded && b.succeeded;
      if (run == 0 || a.seconds < plain.seconds) plain = a;
      if (run == 0 || b.seconds < hooked.seconds) hooked = b;
    }
    all_succeeded = all_succeeded && succeeded;
    std::printf("%-46s %8.3f %8.3f %6.3f %6.2f %8.3f %8.3f%s\n", job.name.c_str(), plain.seconds,
                hooked.seconds, hooked.seconds / plain.seconds, kTimeTargets[index],
                plain.processor_seconds, hooked.processor_seconds,
                succeeded ? "" : "  (a run failed)");
  }
  std::filesystem::remove_all(folder);
  const FrameCosts costs = MeasureFrameCosts();
  std::printf(
      "\nThe hook's work on one 1280x720 picture: to the bitmap %.3f ms, the handler %.3f ms, "
      "back %.3f ms;\n%.3f s for the 250 frames of the sample.\n",
      costs.to_bitmap, costs.handler, costs.back,
      250 * (costs.to_bitmap + costs.handler + costs.back) / 1000);
  return all_succeeded ? 0 : 1;
}
