/*
 * Follows the microseconds of media each task has converted against its length, and derives the
 * batch's percent done and run time left from them. Lengths come in at construction, and Progress
 * may replace a task's length. TaskEnded freezes a task so that later reports about it are
 * ignored. Percent and Remaining both give nullopt while a task not yet ended has an unknown
 * length.
 */
#include "workflow/batch_time_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvex::workflow {

int64_t TaskMediaLength(int64_t source_duration, int64_t trim_start, int64_t trim_duration) {
  int64_t length = -1;
  // A trim start past the source's end gives 0, not a negative length.
  if (source_duration > 0) length = std::max<int64_t>(source_duration - trim_start, 0);
  // For example, a 10 s source with a 2 s trim start and a 5 s trim gives min(8, 5) = 5 s. With
  // the source length unknown, the trim alone counts.
  if (trim_duration > 0) length = length < 0 ? trim_duration : std::min(length, trim_duration);
  return length;
}

BatchTimeEstimate::BatchTimeEstimate(std::vector<int64_t> task_lengths) {
  tasks_.reserve(task_lengths.size());
  // Zero and negative lengths are stored as -1, unknown.
  for (int64_t length : task_lengths) tasks_.push_back({length > 0 ? length : -1});
}

void BatchTimeEstimate::Progress(int task_index, int64_t converted, int64_t expected) {
  if (task_index < 0 || task_index >= static_cast<int>(tasks_.size())) return;
  Task& task = tasks_[task_index];
  if (task.ended) return;
  if (expected > 0) task.length = expected;
  task.converted = std::max<int64_t>(converted, 0);
}

void BatchTimeEstimate::TaskEnded(int task_index, bool finished) {
  if (task_index < 0 || task_index >= static_cast<int>(tasks_.size())) return;
  Task& task = tasks_[task_index];
  // A finished task counts its full length even when its last report fell short.
  if (finished && task.length > 0) task.converted = task.length;
  task.ended = true;
}

int64_t BatchTimeEstimate::Converted() const {
  int64_t converted = 0;
  for (const Task& task : tasks_) converted += task.converted;
  return converted;
}

std::optional<int> BatchTimeEstimate::Percent() const {
  int64_t done = 0;
  int64_t total = 0;
  for (const Task& task : tasks_) {
    if (task.ended) {
      // A task stopped at 3 s of 10 s adds 10 s to both sums, so it no longer holds the percent
      // back.
      const int64_t whole = std::max<int64_t>({task.length, task.converted, 0});
      done += whole;
      total += whole;
    } else if (task.length < 0) {
      return std::nullopt;
    } else {
      // Media converted past the expected length is capped so done never exceeds total.
      done += std::min(task.converted, task.length);
      total += task.length;
    }
  }
  // If every task ended at length 0 the result is 100. With no tasks at all it is nullopt.
  if (total <= 0) return tasks_.empty() ? std::nullopt : std::optional<int>(100);
  return static_cast<int>(done * 100 / total);
}

std::optional<int64_t> BatchTimeEstimate::Remaining(int64_t elapsed) const {
  const int64_t converted = Converted();
  if (converted < kLeastConverted || elapsed < kLeastElapsed) return std::nullopt;
  int64_t left = 0;
  for (const Task& task : tasks_) {
    if (task.ended) continue;
    if (task.length < 0) return std::nullopt;
    // Streams may run a little past the expected length.
    left += std::max<int64_t>(task.length - task.converted, 0);
  }
  // For example, 60 s left after 40 s converted in 20 s of run time gives 60 * 20 / 40 = 30 s.
  return static_cast<int64_t>(std::nearbyint(
      static_cast<double>(left) * static_cast<double>(elapsed) / static_cast<double>(converted)));
}

std::string ClockText(int64_t microseconds) {
  // For example, 3,725,000,000 µs is 3725 s, which prints as "1:02:05".
  const int64_t seconds = std::max<int64_t>(microseconds, 0) / 1'000'000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace korvex::workflow
