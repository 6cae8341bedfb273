// bench_player: the player at normal speed. Each case plays a sample for ten seconds into an
// in-memory surface of the given size with the sound device running (SDL's dummy device, at
// the sound's own pace, unless SDL_AUDIODRIVER says otherwise), then seeks twenty times to
// random points. It reports the process's CPU time as a share of one core while playing, how
// far each shown picture's time was from the sound clock (median, 99th percentile and maximum
// of the absolute offset), the pictures shown and dropped, and the time from Seek to the first
// picture from the new place (median of the twenty).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_logger.h"
#include "engine/player/media_player.h"
#include "engine/player/memory_surface.h"
#include "fixtures/sample_media.h"
#include "platform/main_thread.h"
#include "process_measures.h"

namespace {

using korvex::bench::CpuSeconds;
using korvex::bench::Percentile;

using korvex::engine::MemorySurface;
using korvex::engine::SurfacePicture;
using korvex::engine::SurfaceSize;
using korvex::engine::TMediaPlayer;
using korvex::fixtures::Sample;
using Clock = std::chrono::steady_clock;

constexpr double kPlaySeconds = 10;
constexpr int kSeeks = 20;

// What the surface saw: each picture's offset from the sound clock, and when the first
// picture from a seek's new place arrived.
class Measurements {
 public:
  void OnPicture(const SurfacePicture& picture) {
    std::lock_guard lock(mutex_);
    if (picture.audio_clock >= 0)
      offsets_ms_.push_back((picture.picture_time - picture.audio_clock) * 1000);
    if (seek_target_ >= 0 && std::fabs(picture.picture_time - seek_target_) < seek_window_) {
      seek_latencies_ms_.push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - seek_start_).count());
      seek_target_ = -1;
    }
  }
  void StartSeek(double target, double window) {
    std::lock_guard lock(mutex_);
    seek_target_ = target;
    seek_window_ = window;
    seek_start_ = Clock::now();
  }
  bool SeekDone() {
    std::lock_guard lock(mutex_);
    return seek_target_ < 0;
  }
  void StopCountingOffsets() {
    std::lock_guard lock(mutex_);
    counting_offsets_ = false;
    kept_offsets_ = offsets_ms_;
  }
  std::vector<double> Offsets() {
    std::lock_guard lock(mutex_);
    return counting_offsets_ ? offsets_ms_ : kept_offsets_;
  }
  std::vector<double> SeekLatencies() {
    std::lock_guard lock(mutex_);
    return seek_latencies_ms_;
  }

 private:
  std::mutex mutex_;
  std::vector<double> offsets_ms_, kept_offsets_, seek_latencies_ms_;
  bool counting_offsets_ = true;
  double seek_target_ = -1, seek_window_ = 0;
  Clock::time_point seek_start_;
};

void Wait(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  korvex::platform::MainThread::WaitPumping(done, limit);
}

void RunCase(const char* name, Sample sample, SurfaceSize size, double key_frame_seconds) {
  MemorySurface surface(size);
  Measurements measurements;
  surface.SetOnPresent([&](const SurfacePicture& picture) { measurements.OnPicture(picture); });
  TMediaPlayer player;
  if (!player.LoadAVLib("")) {
    std::fprintf(stderr, "%s\n", player.LastErrMsg().c_str());
    std::exit(1);
  }
  const std::string path = korvex::fixtures::SamplePath(sample);
  const double cpu_before = CpuSeconds();
  const auto start = Clock::now();
  if (!player.Open(path, &surface)) {
    std::fprintf(stderr, "%s\n", player.LastErrMsg().c_str());
    std::exit(1);
  }
  Wait([] { return false; }, std::chrono::milliseconds(static_cast<int>(kPlaySeconds * 1000)));
  const double cpu = CpuSeconds() - cpu_before;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  measurements.StopCountingOffsets();
  const auto statistics = player.PlaybackStatistics();

  std::mt19937 random(7);
  std::uniform_real_distribution<double> point(0.5, kPlaySeconds - 1.5);
  double last = kPlaySeconds;
  for (int i = 0; i < kSeeks; ++i) {
    double target;
    do target = point(random);
    while (std::fabs(target - last) < 2 * key_frame_seconds + 0.5);
    last = target;
    // The first picture after a seek is the key frame nearest the target.
    measurements.StartSeek(target, key_frame_seconds + 0.05);
    player.Seek(static_cast<int64_t>(target * 1e6), korvex::engine::TSeekFlags{}, false);
    Wait([&] { return measurements.SeekDone(); }, std::chrono::seconds(5));
    Wait([] { return false; }, std::chrono::milliseconds(200));
  }
  player.Stop(true);

  const auto signed_offsets = measurements.Offsets();
  std::vector<double> offsets;
  for (double offset : signed_offsets) offsets.push_back(std::fabs(offset));

  const auto seeks = measurements.SeekLatencies();
  std::printf("%-32s %5.1f %%  %6.1f %6.1f %6.1f  %5lld %5lld %5lld  %6.1f (%zu/%d)\n", name,
              100 * cpu / wall, Percentile(offsets, 0.5), Percentile(offsets, 0.99),
              offsets.empty() ? NAN : *std::max_element(offsets.begin(), offsets.end()),
              static_cast<long long>(statistics.shown),
              static_cast<long long>(statistics.dropped_late),
              static_cast<long long>(statistics.dropped_decoding), Percentile(seeks, 0.5),
              seeks.size(), kSeeks);
  std::fflush(stdout);
}

}  // namespace

int main() {
  korvex::engine::TEngineLogger::Instance().SetLogLevel(korvex::engine::llQuiet);
  setenv("SDL_AUDIODRIVER",
         std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "dummy", 1);
  // The figures hold for a machine at rest; say how busy this one was.
  double load = 0;
  if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(file, "%lf", &load) != 1) load = 0;
    std::fclose(file);
  }
  std::printf("load average (1 min) at start: %.2f on %u cores\n", load,
              std::thread::hardware_concurrency());
  std::printf("%-32s %7s  %20s  %17s  %s\n", "case", "CPU", "A/V offset ms", "pictures", "seek ms");
  std::printf("%-32s %7s  %6s %6s %6s  %5s %5s %5s  %s\n", "", "1 core", "median", "p99", "max",
              "shown", "late", "skip", "median");
  struct Case {
    const char* name;
    Sample sample;
    SurfaceSize size;
    double key_frame_seconds;
  };
  for (const Case& c : {Case{"1080p H.264 into 370x240", Sample::kMp4Hd1080p, {370, 240}, 2.0},
                        Case{"1080p H.264 into 1920x1080", Sample::kMp4Hd1080p, {1920, 1080}, 2.0},
                        Case{"720p MPEG-4 into 370x240", Sample::kAvi720p, {370, 240}, 0.5},
                        Case{"720p MPEG-4 into 1920x1080", Sample::kAvi720p, {1920, 1080}, 0.5}})
    RunCase(c.name, c.sample, c.size, c.key_frame_seconds);
  return 0;
}
