#include "workflow/codec_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "workflow/files_under_way.h"

namespace korvex::workflow {
namespace {

// One conversion leaves the count to the libraries; several share the processors out, each
// with at least one thread, never asking for more threads than there are processors unless
// there are more conversions than processors.
TEST(CodecThreadsTest, OneTaskTakesAutoSeveralShareTheProcessors) {
  const int processors = ProcessorCount();
  ASSERT_GE(processors, 1);
  EXPECT_EQ(CodecThreadsFor(1), 0);
  EXPECT_EQ(CodecThreadsFor(0), 0);
  for (int tasks : {2, 3, processors, processors + 1, 4 * processors}) {
    const int threads = CodecThreadsFor(tasks);
    EXPECT_GE(threads, 1) << tasks;
    EXPECT_LE(threads * tasks, std::max(processors, tasks)) << tasks;
    EXPECT_EQ(threads, std::max(1, processors / tasks)) << tasks;
  }
  EXPECT_EQ(CodecThreadsOption(0), "auto");
  EXPECT_EQ(CodecThreadsOption(3), "3");
}

TEST(CodecThreadsTest, FindsAThreadsLineInOptionText) {
  const struct {
    const char* text;
    bool sets;
  } cases[] = {
      {"", false},
      {"vn=1", false},
      {"threads=2", true},
      {"vn=1<CRLF>THREADS=auto", true},
      {"vn=1\r\nthreads=1", true},
      {"vthreads=2", false},
      {"b=threads", false},
  };
  for (const auto& c : cases) EXPECT_EQ(OptionTextSetsThreads(c.text), c.sets) << c.text;
}

// Decoders and encoders both get the count, unless the task's options already set threads on
// either side: then both sides stay as they were.
TEST(CodecThreadsTest, DefaultGoesToBothSidesUnlessTheTaskSetsThreads) {
  const struct {
    const char* input;
    const char* output;
    int threads;
    const char* input_after;
    const char* output_after;
  } cases[] = {
      {"", "", 0, "threads=auto", "threads=auto"},
      {"vn=1", "f=avi", 2, "vn=1\nthreads=2", "f=avi\nthreads=2"},
      {"threads=1", "f=avi", 0, "threads=1", "f=avi"},
      {"", "f=avi<CRLF>threads=3", 0, "", "f=avi<CRLF>threads=3"},
  };
  for (const auto& c : cases) {
    std::string input = c.input, output = c.output;
    DefaultCodecThreads(input, output, c.threads);
    EXPECT_EQ(input, c.input_after) << c.input << " | " << c.output;
    EXPECT_EQ(output, c.output_after) << c.input << " | " << c.output;
  }
}

ProgressLabels Report(int task, int percent) {
  ProgressLabels labels;
  labels.TaskIndex = task;
  labels.Percent = percent;
  labels.Progress = "[" + std::to_string(task + 1) + "/4]";
  return labels;
}

// Reports of files converting side by side come in any order; the list stays in task order
// with each file's latest report, and an ended file leaves it.
TEST(FilesUnderWayTest, KeepsTheLatestReportOfEachFileInTaskOrder) {
  FilesUnderWay files;
  files.Report(Report(1, 10));
  files.Report(Report(0, 30));
  files.Report(Report(1, 20));
  EXPECT_EQ(files.Summary(), "[1/4] 30%, [2/4] 20%");
  files.Ended(0);
  files.Report(Report(2, -1));
  EXPECT_EQ(files.Summary(), "[2/4] 20%, [3/4] --%");
  files.Ended(1);
  files.Ended(2);
  EXPECT_TRUE(files.Files().empty());
  EXPECT_EQ(files.Summary(), "");
}

}  // namespace
}  // namespace korvex::workflow
