// What a batch tells those who follow it besides its progress view: the desktop's helpers
// (keeping the computer awake, the taskbar's progress, the notification at the end) and the
// job list's keeper. Every call comes on the main thread.
#pragma once

#include <string>
#include <vector>

namespace korvex::workflow {

// How a batch ended.
struct BatchSummary {
  int converted = 0;                // files finished
  int total = 0;                    // files the batch had
  std::vector<std::string> failed;  // sources that failed, in the order they ended
  std::string output_folder;
  // The program is closing: the files not converted stay to be continued.
  bool interrupted = false;
};

class BatchObserver {
 public:
  virtual ~BatchObserver() = default;
  // The run starts with `files` files.
  virtual void BatchStarted(int /*files*/) {}
  // `share` of the whole batch is done (0..1); `files_left` have not ended yet.
  virtual void BatchProgress(double /*share*/, int /*files_left*/) {}
  // The run has ended, in whatever way.
  virtual void BatchEnded(const BatchSummary& /*summary*/) {}
};

// The notification's texts for a batch's end: "Conversion finished", and "N of M files
// converted" followed by the names of the files that failed.
inline constexpr const char* kBatchEndSummary = "Conversion finished";
std::string BatchEndBody(const BatchSummary& summary);

}  // namespace korvex::workflow
