#include "child_run.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>

namespace korvex::bench {

namespace {

constexpr double kKilobytesPerMegabyte = 1024.0;

// A forked child starts with its parent's high-water mark. Resetting it to the pages the child
// holds now keeps the parent's earlier peaks (writing the sample, decoding the outputs) out of
// the child's figure.
void ResetPeakResidentMemory() {
  if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", file);
    std::fclose(file);
  }
}

}  // namespace

RunFigures RunInChild(const std::string& name, const std::function<void()>& work) {
  std::fflush(nullptr);  // nothing buffered may be written twice
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return {};
  }
  if (child == 0) {
    ResetPeakResidentMemory();
    int status = 0;
    try {
      work();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
      status = 1;
    }
    // No destructors or exit handlers of the parent's objects run in the child.
    _exit(status);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("wait4");
    return {};
  }
  RunFigures figures;
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.peak_megabytes = static_cast<double>(usage.ru_maxrss) / kKilobytesPerMegabyte;
  const auto seconds_of = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  figures.processor_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  figures.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return figures;
}

double OwnResidentMegabytes() {
  long pages = 0, resident = 0;
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return 0;
  const bool read = std::fscanf(file, "%ld %ld", &pages, &resident) == 2;
  std::fclose(file);
  return read ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
                    (kKilobytesPerMegabyte * kKilobytesPerMegabyte)
              : 0;
}

}  // namespace korvex::bench
