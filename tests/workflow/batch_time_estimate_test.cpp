/*
 * Tests how a batch's media length, its share done and the time left are worked out from task
 * lengths and progress reports, plus the clock text that shows that time. A `BatchTimeEstimate` is
 * built from the kept length of each task, then fed `Progress` and `TaskEnded` calls by task
 * index. `Percent` and `Remaining` read the resulting totals. Each case builds a fresh estimate,
 * so no state carries over between cases.
 */
#include "workflow/batch_time_estimate.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace korvex::workflow {
namespace {

// Lengths and times are in microseconds, the unit `ClockText` takes.
constexpr int64_t kSecond = 1'000'000;

// A length of -1 means unknown. It stays unknown unless a trim length bounds the result.
TEST(TaskMediaLengthTest, SourceFromTheTrimStartCutByTheTrimLength) {
  const struct {
    int64_t source, trim_start, trim_duration, length;
  } cases[] = {
      {60 * kSecond, 0, 0, 60 * kSecond},
      {60 * kSecond, 10 * kSecond, 0, 50 * kSecond},
      {60 * kSecond, 10 * kSecond, 20 * kSecond, 20 * kSecond},
      {60 * kSecond, 50 * kSecond, 20 * kSecond, 10 * kSecond},  // the source ends first
      {60 * kSecond, 70 * kSecond, 0, 0},                        // starts past the end
      {-1, 0, 0, -1},
      {-1, 10 * kSecond, 20 * kSecond, 20 * kSecond},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TaskMediaLength(c.source, c.trim_start, c.trim_duration), c.length)
        << c.source << " " << c.trim_start << " " << c.trim_duration;
  }
}

TEST(BatchTimeEstimateTest, TimeLeftFollowsTheRateOfMediaConverted) {
  struct Case {
    const char* name;
    std::vector<int64_t> lengths;
    std::function<void(BatchTimeEstimate&)> feed;
    int64_t elapsed;
    std::optional<int64_t> remaining;
  };
  // The rate is media converted per elapsed time. In the first case 5 s of 20 s are done in 4 s,
  // so the 15 s left take 15 × 4 / 5 = 12 s. Below 1 s of media or 2 s of elapsed time, no
  // estimate is given.
  const Case cases[] = {
      {"half of the first of two: three times as long again",
       {10 * kSecond, 10 * kSecond},
       [](BatchTimeEstimate& e) { e.Progress(0, 5 * kSecond, -1); },
       4 * kSecond,
       12 * kSecond},
      {"too little media converted",
       {10 * kSecond},
       [](BatchTimeEstimate& e) { e.Progress(0, kSecond - 1, -1); },
       10 * kSecond,
       std::nullopt},
      {"too little time passed",
       {10 * kSecond},
       [](BatchTimeEstimate& e) { e.Progress(0, 5 * kSecond, -1); },
       2 * kSecond - 1,
       std::nullopt},
      {"a finished task counts whole, past its last report",
       {10 * kSecond, 10 * kSecond},
       [](BatchTimeEstimate& e) {
         e.Progress(0, 8 * kSecond, -1);
         e.TaskEnded(0, true);
       },
       5 * kSecond,
       5 * kSecond},
      {"a stopped or failed task is not waited for",
       {10 * kSecond, 10 * kSecond, 10 * kSecond},
       [](BatchTimeEstimate& e) {
         // Task 0 stops at 4 s, so 4 + 6 = 10 s are done in 5 s, a rate of 2. Only the 4 s left of
         // task 1 and all 10 s of task 2 remain, which gives 14 / 2 = 7 s.
         e.Progress(0, 4 * kSecond, -1);
         e.TaskEnded(0, false);
         e.Progress(1, 6 * kSecond, -1);
       },
       5 * kSecond,
       7 * kSecond},
      {"the converter's expected length replaces the one given",
       {60 * kSecond},
       [](BatchTimeEstimate& e) { e.Progress(0, 5 * kSecond, 10 * kSecond); },
       5 * kSecond,
       5 * kSecond},
      {"a task still to come of unknown length",
       {10 * kSecond, -1},
       [](BatchTimeEstimate& e) { e.Progress(0, 5 * kSecond, -1); },
       5 * kSecond,
       std::nullopt},
      {"an unknown length learnt from the report",
       {-1},
       [](BatchTimeEstimate& e) { e.Progress(0, 2 * kSecond, 6 * kSecond); },
       4 * kSecond,
       8 * kSecond},
      {"streams running past the expected length leave nothing",
       {10 * kSecond},
       [](BatchTimeEstimate& e) { e.Progress(0, 11 * kSecond, -1); },
       4 * kSecond,
       0},
      {"every task ended",
       {10 * kSecond},
       [](BatchTimeEstimate& e) { e.TaskEnded(0, true); },
       4 * kSecond,
       0},
      {"reports of tasks outside the batch are ignored",
       {10 * kSecond},
       [](BatchTimeEstimate& e) {
         // Indices 1, -1 and 3 lie outside a one-task batch, so only 5 of 10 s count.
         e.Progress(0, 5 * kSecond, -1);
         e.Progress(1, 50 * kSecond, -1);
         e.Progress(-1, 50 * kSecond, -1);
         e.TaskEnded(3, true);
       },
       5 * kSecond,
       5 * kSecond},
  };
  for (const Case& c : cases) {
    BatchTimeEstimate estimate(c.lengths);
    c.feed(estimate);
    EXPECT_EQ(estimate.Remaining(c.elapsed), c.remaining) << c.name;
  }
}

// Files converting side by side each add what they have done; an ended file counts whole,
// however far a stopped one came, so that the share reaches 100 when the run is over.
TEST(BatchTimeEstimateTest, ShareOfTheWholeBatch) {
  BatchTimeEstimate estimate({10 * kSecond, 30 * kSecond});
  EXPECT_EQ(estimate.Percent(), 0);
  estimate.Progress(0, 5 * kSecond, 10 * kSecond);
  estimate.Progress(1, 3 * kSecond, 30 * kSecond);
  // (5 + 3) / (10 + 30) gives 20.
  EXPECT_EQ(estimate.Percent(), 20);
  estimate.TaskEnded(1, false);  // stopped at 3 s: nothing more is waited for
  // The stopped task counts as its full 30 s, so (5 + 30) / 40 = 87.5, truncated to 87.
  EXPECT_EQ(estimate.Percent(), 87);
  estimate.Progress(0, 12 * kSecond, 10 * kSecond);  // a stream runs past the expected length
  // The 12 s reported for a 10 s task count as no more than 10, which gives 40 / 40.
  EXPECT_EQ(estimate.Percent(), 100);

  BatchTimeEstimate open_length({10 * kSecond, -1});
  // One unknown length leaves the share unknown, and so does an empty batch.
  EXPECT_EQ(open_length.Percent(), std::nullopt);
  open_length.Progress(1, kSecond, 4 * kSecond);  // the converter knows the length by now
  // The reported 4 s replaces the unknown length, giving 1 / (10 + 4) of the batch, about 7
  // percent.
  EXPECT_EQ(open_length.Percent(), 100 * 1 / 14);
  EXPECT_EQ(BatchTimeEstimate().Percent(), std::nullopt);
}

// Negative times show as zero, and part seconds are dropped rather than rounded.
TEST(ClockTextTest, HoursMinutesAndSeconds) {
  const struct {
    int64_t microseconds;
    const char* text;
  } cases[] = {
      {-5 * kSecond, "0:00:00"},     {0, "0:00:00"},
      {kSecond - 1, "0:00:00"},      {59 * kSecond, "0:00:59"},
      {61 * kSecond, "0:01:01"},     {3725 * kSecond, "1:02:05"},
      {36000 * kSecond, "10:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(ClockText(c.microseconds), c.text) << c.microseconds;
}

}  // namespace
}  // namespace korvex::workflow
