// bench_hook: what the per-frame hook costs. Each job of the conversion benchmark converts the
// 720p ten-second sample through the converter component three times, on a worker thread and
// with the codecs on the machine's threads as the application runs it: once plainly, once with
// a hook handler that reads and writes every byte of every picture (it inverts the picture), so
// that every frame makes the whole trip to the bitmap and back, and once with the application's
// own effects as the handler: all four picture adjustments throughout, a text mark and a PNG
// mark with transparency each in its own span of seconds. Seven runs of each in turn (or as
// many as the first argument says), each a child process of its own; the tables show the best
// times, their ratio to the plain run, the job's target and the processor time of those runs.
// Then the hook's own work on one picture of the sample's size: the passes to the bitmap and
// back around each handler.
#include <QGuiApplication>
#include <QImage>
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
#include "engine/converter/hook_step.h"
#include "engine/converter/media_converter.h"
#include "engine/converter/rgb_converter.h"
#include "engine/engine_logger.h"
#include "engine/frame_hooks/frame_hook_modules.h"
#include "engine/library_objects.h"
#include "fixtures/sample_media.h"
#include "platform/main_thread.h"
#include "workflow/effects/frame_effects.h"
#include "workflow/effects/frame_effects_hook.h"
#include "workflow/watermark_entry.h"

namespace {

using namespace korvex;
using namespace korvex::bench;

constexpr int kDefaultRuns = 7;
// Hooked over plain time of each job of BenchmarkJobs(), in its order: the light MPEG-4 job
// has the least time of its own to hide the hook's passes in.
constexpr double kTimeTargets[] = {1.20, 1.10};
constexpr double kEffectsTimeTargets[] = {1.40, 1.08};

enum class Handler { kNone, kInvert, kEffects };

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

// A 240 x 96 PNG whose opacity rises from left to right, so the mark blends pixel by pixel.
void WriteLogo(const std::string& file) {
  QImage logo(240, 96, QImage::Format_ARGB32);
  for (int y = 0; y < logo.height(); ++y)
    for (int x = 0; x < logo.width(); ++x)
      logo.setPixel(x, y, qRgba(40 + x / 2, 200 - y, 90, x * 255 / (logo.width() - 1)));
  if (!logo.save(QString::fromStdString(file), "PNG"))
    throw std::runtime_error("cannot write " + file);
}

// What a job with every effect asks of each frame of the ten-second sample: the four
// adjustments throughout, the text mark in seconds 1 to 5, the picture mark in 4 to 9.
workflow::FrameEffects AllEffects(const std::string& logo) {
  workflow::FrameEffects effects;
  effects.Brightness = 280;
  effects.Contrast = 20;
  effects.Saturation = 300;
  effects.Exposure = 12;
  workflow::TWmRec text;
  text.WmKind = workflow::kTextWatermark;
  text.WmText = "Korvex sample";
  text.WmFont.Size = 28;
  text.WmFont.Color = 0x00FFFFFF;
  text.TextLeft = 40;
  text.TextTop = 40;
  text.TextWidth = 420;
  text.TextHeight = 60;
  text.TextAlpha = 200;
  text.StartSec = 1;
  text.EndSec = 5;
  workflow::TWmRec picture;
  picture.WmKind = workflow::kPictureWatermark;
  picture.ImageFile = logo;
  picture.ImageLeft = 1000;
  picture.ImageTop = 580;
  picture.ImageAlpha = 230;
  picture.StartSec = 4;
  picture.EndSec = 9;
  effects.Watermarks = {text, picture};
  return effects;
}

// One run of the converter with one task on a worker thread, as the application runs it: the
// hook is called on the task's own threads, beside the encoding.
void Convert(const std::string& input, const std::string& output, const std::string& options,
             Handler handler, const std::string& logo) {
  // The text mark is rasterised by QtGui, which needs its application object.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int app_argc = 1;
  char app_name[] = "bench_hook";
  char* app_argv[] = {app_name, nullptr};
  QGuiApplication app(app_argc, app_argv);
  const workflow::FrameEffects effects = AllEffects(logo);
  const bool hook = handler != Handler::kNone;
  engine::TMediaConverter converter;
  if (!converter.LoadAVLib("")) throw std::runtime_error(converter.LastErrMsg());
  std::atomic<int> hooked = 0;
  if (handler == Handler::kInvert)
    converter.SetOnCustomHook([&](engine::TCustomMediaConverter*, engine::THookInfo* info) {
      InvertPicture(*info->Bitmap);
      ++hooked;
    });
  if (handler == Handler::kEffects) {
    // As the application hooks: the plan hands the adjustment to the hook's row pass and
    // names the watermarks' rows, the handler draws the watermarks.
    converter.SetOnCustomHookPlan([&](engine::TCustomMediaConverter*, engine::THookPlan* plan) {
      workflow::PlanFrameEffects(*plan, effects, plan->PTS);
      ++hooked;
    });
    converter.SetOnCustomHook([&](engine::TCustomMediaConverter*, engine::THookInfo* info) {
      workflow::DrawPlannedFrameEffects(*info, effects, info->PTS);
    });
  }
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
  double to_bitmap = 0, handler = 0, effects = 0, back = 0;
  // The whole hook with the effects' plan: adjustments only, and with both marks.
  double planned = 0, planned_marks = 0;
};

FrameCosts MeasureFrameCosts(const workflow::FrameEffects& effects) {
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
  FrameCosts best{1e9, 1e9, 1e9, 1e9, 1e9, 1e9};
  engine::HookStep hook(nullptr);
  engine::FrameHookModules modules;
  const auto planned_hook = [&](int64_t pts_us) {
    engine::FramePtr frame(av_frame_clone(picture.get()));
    hook.Run(
        *frame, 1, pts_us,
        [&](engine::THookPlan& plan) {
          workflow::PlanFrameEffects(plan, effects, plan.PTS);
          return true;
        },
        [&](engine::THookInfo& info) {
          workflow::DrawPlannedFrameEffects(info, effects, info.PTS);
        },
        modules);
  };
  const auto time = [](const auto& step) {
    const auto start = Clock::now();
    step();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  for (int i = 0; i < 50; ++i) {
    best.to_bitmap = std::min(best.to_bitmap, time([&] { converter.ToRgb(*picture); }));
    best.handler = std::min(best.handler, time([&] { InvertPicture(converter.Bitmap()); }));
    // Second 4 of the sample: both marks show.
    best.effects = std::min(best.effects, time([&] {
                              workflow::ApplyFrameEffects(converter.Bitmap(), effects, 4'500'000);
                            }));
    best.back = std::min(best.back, time([&] { converter.FromRgb(*picture); }));
    best.planned = std::min(best.planned, time([&] { planned_hook(500'000); }));
    best.planned_marks = std::min(best.planned_marks, time([&] { planned_hook(4'500'000); }));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // "frames" measures only the hook's work on one picture, without the conversions.
  const bool frames_only = argc > 1 && std::strcmp(argv[1], "frames") == 0;
  const int runs = frames_only ? 0 : argc > 1 ? std::atoi(argv[1]) : kDefaultRuns;
  if (runs < 1 && !frames_only) {
    std::fprintf(stderr, "usage: bench_hook [runs per side, 1 or more | frames]\n");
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

  const std::string logo = folder + "/logo.png";
  WriteLogo(logo);

  std::printf("Source: %s\nBest of %d runs.\n\n", input.c_str(), runs);
  std::printf("%-46s %-8s %8s %8s %6s %6s %9s %9s\n", "job", "handler", "plain s", "hooked s",
              "ratio", "target", "plain cpu", "hooked cpu");
  bool all_succeeded = true;
  // Each job as the application runs it: the codecs take the machine's threads.
  std::vector<ConversionJob> jobs;
  for (const ConversionJob& job : BenchmarkJobs()) jobs.push_back(WithAutoThreads(job));
  if (jobs.size() != std::size(kTimeTargets) || jobs.size() != std::size(kEffectsTimeTargets)) {
    std::fprintf(stderr, "bench_hook: a target for each job is missing\n");
    return 1;
  }
  for (size_t index = 0; index < jobs.size() && !frames_only; ++index) {
    const ConversionJob& job = jobs[index];
    const std::string output = folder + "/out" + job.file_suffix;
    RunFigures plain, inverted, effected;  // the fastest run of each side
    bool succeeded = true;
    const auto run_side = [&](const char* side, Handler handler) {
      return RunInChild(job.name + " (" + side + ")",
                        [&] { Convert(input, output, job.output_options, handler, logo); });
    };
    for (int run = 0; run < runs; ++run) {
      const RunFigures a = run_side("plain", Handler::kNone);
      const RunFigures b = run_side("invert", Handler::kInvert);
      const RunFigures c = run_side("effects", Handler::kEffects);
      succeeded = succeeded && a.succeeded && b.succeeded && c.succeeded;
      if (run == 0 || a.seconds < plain.seconds) plain = a;
      if (run == 0 || b.seconds < inverted.seconds) inverted = b;
      if (run == 0 || c.seconds < effected.seconds) effected = c;
    }
    all_succeeded = all_succeeded && succeeded;
    const auto print = [&](const char* handler, const RunFigures& hooked, double target) {
      std::printf("%-46s %-8s %8.3f %8.3f %6.3f %6.2f %9.3f %9.3f%s\n", job.name.c_str(), handler,
                  plain.seconds, hooked.seconds, hooked.seconds / plain.seconds, target,
                  plain.processor_seconds, hooked.processor_seconds,
                  succeeded ? "" : "  (a run failed)");
    };
    print("invert", inverted, kTimeTargets[index]);
    print("effects", effected, kEffectsTimeTargets[index]);
  }
  // The text mark needs QtGui's application object; no child is started after it exists.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  const FrameCosts costs = MeasureFrameCosts(AllEffects(logo));
  std::filesystem::remove_all(folder);
  std::printf(
      "\nThe hook's work on one 1280x720 picture: to the bitmap %.3f ms, back %.3f ms; the "
      "invert handler %.3f ms,\nthe effects with both marks %.3f ms; %.3f s for the 250 frames "
      "of the sample with the invert handler.\nThe hook with the effects' plan, all of it: "
      "%.3f ms with the adjustments alone, %.3f ms with both marks.\n",
      costs.to_bitmap, costs.back, costs.handler, costs.effects,
      250 * (costs.to_bitmap + costs.handler + costs.back) / 1000, costs.planned,
      costs.planned_marks);
  return all_succeeded ? 0 : 1;
}
