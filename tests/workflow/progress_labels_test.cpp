/*
 * Checks how one engine progress report becomes the window's texts through MakeProgressLabels, and
 * how OutputLabel shortens a long output path by characters rather than bytes.
 */
#include "workflow/progress_labels.h"

#include <gtest/gtest.h>

#include <string>

namespace korvex::workflow {
namespace {

TEST(ProgressLabelsTest, ReportBecomesTheWindowsTexts) {
  engine::TProgressInfo info;
  info.TaskIndex = 1;
  // Durations show in whole seconds of 1,000,000 units and the size in units of 1000, both
  // truncated: 12,999,999 gives "12 Second", 345,999 gives "345 kb"; TaskIndex 1 of 3 shows as
  // [2/3].
  info.CurrentDuration = 12'999'999;
  info.TotalDuration = 60'500'000;
  info.CurrentSize = 345'999;
  const ProgressLabels labels = MakeProgressLabels(info, 3, "/videos/a.avi");
  EXPECT_EQ(labels.Percent, 21);  // 1299999900 div 60500000
  EXPECT_EQ(labels.Time, "12 Second");
  EXPECT_EQ(labels.Length, "60 Second");
  EXPECT_EQ(labels.Size, "345 kb");
  EXPECT_EQ(labels.Progress, "[2/3]");
  EXPECT_EQ(labels.Output, "/videos/a.avi");
}

TEST(ProgressLabelsTest, PercentOfAnUnknownOrOverrunLength) {
  struct Case {
    int64_t current, total;
    int percent;
    const char* length;
  };
  // A total of zero or less gives -1 and an empty length; a current past the total is capped at
  // 100.
  const Case cases[] = {
      {5'000'000, -1, -1, ""},  // the length is not known: no share can be given
      {5'000'000, 0, -1, ""},
      {10'400'000, 10'000'000, 100, "10 Second"},  // streams ran past the length
      {0, 10'000'000, 0, "10 Second"},
  };
  for (const Case& c : cases) {
    engine::TProgressInfo info;
    info.TaskIndex = 0;
    info.CurrentDuration = c.current;
    info.TotalDuration = c.total;
    const ProgressLabels labels = MakeProgressLabels(info, 1, "/a.avi");
    EXPECT_EQ(labels.Percent, c.percent) << c.total;
    EXPECT_EQ(labels.Length, c.length) << c.total;
  }
}

TEST(ProgressLabelsTest, LongPathsKeepTheirFirst44CharactersAndTheExtension) {
  // Fifty characters stay whole; at 61 the first 44 are kept and "..." takes the place of the
  // extension's dot.
  const std::string fifty = "/" + std::string(45, 'a') + ".avi";
  ASSERT_EQ(fifty.size(), 50u);
  EXPECT_EQ(OutputLabel(fifty), fifty);

  const std::string sixty = "/" + std::string(55, 'b') + ".mpeg";
  ASSERT_EQ(sixty.size(), 61u);
  EXPECT_EQ(OutputLabel(sixty), "/" + std::string(43, 'b') + "...mpeg");

  // Characters, not bytes: 51 two-byte letters are cut after the 44th letter, whole.
  std::string letters;
  for (int i = 0; i < 47; ++i) letters += "\xC3\xA9";  // é
  const std::string accented = letters + ".avi";
  std::string first44;
  for (int i = 0; i < 44; ++i) first44 += "\xC3\xA9";
  EXPECT_EQ(OutputLabel(accented), first44 + "...avi");
}

}  // namespace
}  // namespace korvex::workflow
