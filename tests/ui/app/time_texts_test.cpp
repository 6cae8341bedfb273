/*
 * Checks the time texts built from seconds and microseconds, and the rounding of microseconds to
 * whole seconds.
 */
#include "ui/app/time_texts.h"

#include <gtest/gtest.h>

namespace korvex::ui {
namespace {

TEST(TimeTextsTest, WriteHoursMinutesAndSeconds) {
  // Negative times are written as zero, and hours do not wrap at a day: 90000 seconds reads 25
  // hours.
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {{0, "0:00:00"},  {65, "0:01:05"},     {3725, "1:02:05"},
               {-4, "0:00:00"}, {90000, "25:00:00"}, {3599, "0:59:59"}};
  for (const auto& c : cases) EXPECT_EQ(TimeText(c.seconds), c.text) << c.seconds;
}

TEST(TimeTextsTest, MicrosTextTruncatesToMilliseconds) {
  // 3725.123999 seconds: the trailing microseconds are dropped, not rounded up.
  EXPECT_EQ(MicrosText(3'725'123'999), "01:02:05.123");
  EXPECT_EQ(MicrosText(60'000'000), "00:01:00.000");
  // 360000 seconds is 100 hours, so the hour field grows past two digits.
  EXPECT_EQ(MicrosText(360'000'000'000), "100:00:00.000");
  EXPECT_EQ(MicrosText(-1), "00:00:00.000");
}

TEST(TimeTextsTest, RoundedSecondsTakeHalvesToTheEvenNeighbour) {
  // 2.5 goes down to 2 and 3.5 up to 4, the even neighbours.
  EXPECT_EQ(RoundedSeconds(2'500'000), 2);
  EXPECT_EQ(RoundedSeconds(3'500'000), 4);
  EXPECT_EQ(RoundedSeconds(2'499'999), 2);
  EXPECT_EQ(RoundedSeconds(59'960'000), 60);
}

}  // namespace
}  // namespace korvex::ui
