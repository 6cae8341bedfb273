// How long a batch has run and how long it still needs, from the seconds of media converted so
// far: the rate at which media has been converted is assumed to hold for the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvex::workflow {

// The microseconds of media a task converts: the source's length from the start of the trim,
// no more than the trim's length when one is set (above 0). -1 when neither length is known.
int64_t TaskMediaLength(int64_t source_duration, int64_t trim_start, int64_t trim_duration);

class BatchTimeEstimate {
 public:
  // Below these, the rate is too uncertain to give a time left.
  static constexpr int64_t kLeastConverted = 1'000'000;  // microseconds of media
  static constexpr int64_t kLeastElapsed = 2'000'000;    // microseconds of run time

  // The media length of each task by task index, in microseconds; -1 when unknown.
  explicit BatchTimeEstimate(std::vector<int64_t> task_lengths = {});

  // A progress report: `converted` microseconds of the task's media are done; `expected` is the
  // length the converter expects for the task (-1 unknown), which replaces the length given
  // at the start when known.
  void Progress(int task_index, int64_t converted, int64_t expected);
  // A task ended. A finished task counts whole; one stopped or failed counts as far as it came
  // and is not waited for any more.
  void TaskEnded(int task_index, bool finished);

  // Microseconds of media converted in the whole batch.
  int64_t Converted() const;
  // The share of the whole batch done, 0..100, an ended task counting whole; nullopt while a
  // task still to be converted has no known length.
  std::optional<int> Percent() const;
  // The run time still needed, given the run time so far (`elapsed`, microseconds); nullopt
  // while too little has been converted, too little time has passed, or a task still to be
  // converted has no known length.
  std::optional<int64_t> Remaining(int64_t elapsed) const;

 private:
  struct Task {
    int64_t length = -1;
    int64_t converted = 0;
    bool ended = false;
  };
  std::vector<Task> tasks_;
};

// Whole seconds as "h:mm:ss", the fraction dropped; a negative time shows as "0:00:00".
std::string ClockText(int64_t microseconds);

}  // namespace korvex::workflow
