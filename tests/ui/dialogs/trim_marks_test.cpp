// The trim marks' arithmetic on the range bar of the dialog's design size: 838 pixels wide,
// glyphs 11 pixels wide (half a glyph rounds to 6), a 60 s source.
#include "ui/dialogs/trim_marks.h"

#include <gtest/gtest.h>

namespace korvex::ui {
namespace {

constexpr int kBarWidth = 838;  // the range width U is 827
constexpr int kGlyphWidth = 11;

TrimMarks MarksAt(int64_t in_sec, int64_t out_sec, int64_t duration_us = 60'000'000) {
  TrimMarks marks;
  marks.SetDuration(duration_us);
  marks.SetGeometry(kBarWidth, kGlyphWidth, kGlyphWidth);
  marks.SetSeconds(in_sec, out_sec);
  return marks;
}

TEST(TrimMarksTest, GlyphsStandOnTheirSecondsAtEveryWidth) {
  TrimMarks marks = MarksAt(10, 30);
  EXPECT_EQ(marks.RangeWidth(), 827);
  EXPECT_EQ(marks.InX(), 138);   // 137.83
  EXPECT_EQ(marks.OutX(), 414);  // 413.5, halves to even
  marks.SetGeometry(420, kGlyphWidth, kGlyphWidth);
  EXPECT_EQ(marks.RangeWidth(), 409);
  EXPECT_EQ(marks.InX(), 68);    // 68.17
  EXPECT_EQ(marks.OutX(), 204);  // 204.5, halves to even
  EXPECT_EQ(marks.InSec(), 10);
  EXPECT_EQ(marks.OutSec(), 30);
}

// Presses and releases move the mark on their side of the middle between the glyphs (276 for
// marks at 10 s and 30 s); the start scales over the whole width, the end over the range.
TEST(TrimMarksTest, PressesAndReleasesMoveTheNearerMark) {
  const struct {
    int x;
    std::optional<int64_t> moved_to;
    int64_t in_sec, out_sec;
    int in_x, out_x;
  } cases[] = {
      {3, 0, 0, 30, 0, 414},                  // left of half a glyph: exactly the start
      {5, 0, 0, 30, 0, 414},                  // the last pixel left of it
      {6, 0, 0, 30, 0, 414},                  // 0 / 838 x 60
      {0, std::nullopt, 10, 30, 138, 414},    // the very edge moves nothing
      {200, 13, 13, 30, 194, 414},            // 194 / 838 x 60 = 13.9
      {276, 19, 19, 30, 270, 414},            // on the middle: still the start
      {306, 21, 10, 21, 138, 300},            // 300 / 827 x 60 = 21.8
      {827, 59, 10, 59, 138, 821},            // the last pixel of the range
      {828, std::nullopt, 10, 30, 138, 414},  // right of the range
  };
  for (const auto& c : cases) {
    for (bool release : {false, true}) {
      TrimMarks marks = MarksAt(10, 30);
      EXPECT_EQ(release ? marks.Release(c.x) : marks.Press(c.x), c.moved_to) << c.x;
      EXPECT_EQ(marks.InSec(), c.in_sec) << c.x;
      EXPECT_EQ(marks.OutSec(), c.out_sec) << c.x;
      EXPECT_EQ(marks.InX(), c.in_x) << c.x;
      EXPECT_EQ(marks.OutX(), c.out_x) << c.x;
    }
  }
}

TEST(TrimMarksTest, DragsReachHalfAGlyphFurtherAndStopTwoSecondsApart) {
  TrimMarks marks = MarksAt(10, 30);
  EXPECT_EQ(marks.Drag(833), 60);  // 827 / 827 x 60: the end of the source
  EXPECT_EQ(marks.Drag(834), std::nullopt);

  marks = MarksAt(10, 11);
  EXPECT_FALSE(marks.CanDrag());
  EXPECT_EQ(marks.Drag(500), std::nullopt);
  EXPECT_EQ(marks.Drag(50), std::nullopt);
  EXPECT_EQ(marks.OutSec(), 11);
  EXPECT_EQ(marks.InSec(), 10);
  // A press still moves them.
  EXPECT_EQ(marks.Press(500), 35);
}

TEST(TrimMarksTest, ClicksJustRightOfTheMiddleCanPutTheEndBeforeTheStart) {
  TrimMarks marks = MarksAt(10, 30);
  for (int x : {277, 205, 169, 151, 142}) marks.Press(x);
  EXPECT_EQ(marks.InSec(), 10);
  EXPECT_EQ(marks.OutSec(), 9);
  EXPECT_LT(marks.OutX(), marks.InX());
}

TEST(TrimMarksTest, ResultKeepsTheSpanOrTheWholeSource) {
  const struct {
    int64_t in_sec, out_sec;
    TrimResult result;
  } cases[] = {
      {10, 30, {10'000'000, 20'000'000, 20}},
      {0, 60, {0, 0, 60}},  // the whole file
      {0, 59, {0, 59'000'000, 59}},
      {5, 60, {5'000'000, 55'000'000, 55}},
      {12, 9, {12'000'000, 0, 60}},  // end before start: from the start to the end
      {30, 30, {30'000'000, 0, 60}},
      {10, 61, {10'000'000, 0, 60}},  // beyond the source
      {-1, 20, {0, 0, 60}},
  };
  for (const auto& c : cases) {
    const TrimResult result = MarksAt(c.in_sec, c.out_sec).Result();
    EXPECT_EQ(result.TrimStart, c.result.TrimStart) << c.in_sec << "-" << c.out_sec;
    EXPECT_EQ(result.TrimDuration, c.result.TrimDuration) << c.in_sec << "-" << c.out_sec;
    EXPECT_EQ(result.KeptSeconds, c.result.KeptSeconds) << c.in_sec << "-" << c.out_sec;
  }
  // Nothing to keep: both values 0 and the list's column left alone.
  const TrimResult empty = MarksAt(0, 0, 0).Result();
  EXPECT_EQ(empty.TrimStart, 0);
  EXPECT_EQ(empty.TrimDuration, 0);
  EXPECT_EQ(empty.KeptSeconds, std::nullopt);
}

}  // namespace
}  // namespace korvex::ui
