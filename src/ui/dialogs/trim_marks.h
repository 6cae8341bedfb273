// The trim dialog's start and end marks: whole seconds of the source, and the x of the two
// glyphs on the range bar. The start mark's seconds scale over the bar's whole width W, the end
// mark's over the range width U (W less the end glyph's width), and both glyphs are placed on
// U. Pointer presses, drags and releases move the marks by these rules; the kept range comes
// out as the job record's trim start and duration.
#pragma once

#include <cstdint>
#include <optional>

namespace korvex::ui {

// What the job record and the job list receive when the marks are confirmed.
struct TrimResult {
  int64_t TrimStart = 0;     // microseconds
  int64_t TrimDuration = 0;  // microseconds; 0 = up to the end
  // The kept length in seconds for the list's column; nullopt when the column stays as it is.
  std::optional<int64_t> KeptSeconds;
};

class TrimMarks {
 public:
  // Drags move the marks only while they are at least this many seconds apart.
  static constexpr int64_t kDragCloseness = 2;

  // A new source: its duration in microseconds, rounded to whole seconds halves to even.
  void SetDuration(int64_t duration_us);
  int64_t DurationUs() const { return duration_us_; }
  int64_t DurationSec() const { return duration_sec_; }

  // The bar's width and the glyphs' widths; the glyphs move to their marks' seconds.
  void SetGeometry(int bar_width, int start_glyph_width, int end_glyph_width);
  int RangeWidth() const { return range_width_; }

  // Both marks in seconds; the glyphs move to them.
  void SetSeconds(int64_t in_sec, int64_t out_sec);
  int64_t InSec() const { return in_sec_; }
  int64_t OutSec() const { return out_sec_; }
  int InX() const { return in_x_; }
  int OutX() const { return out_x_; }

  // A left-button press, a release, and a move with it held, at x on the bar. Each gives the
  // second of the last mark it moved (where the seek bar goes), or nullopt when none moved.
  std::optional<int64_t> Press(int x);
  std::optional<int64_t> Release(int x);
  std::optional<int64_t> Drag(int x);
  // Whether the marks are far enough apart for a drag to move them.
  bool CanDrag() const { return out_sec_ - in_sec_ >= kDragCloseness; }

  // The job's trim from the marks.
  TrimResult Result() const;

 private:
  // Press and release share their rules; a drag reaches further right by half a glyph.
  std::optional<int64_t> ApplyRules(int x, int start_limit, int end_limit);
  int64_t ApplyStart(int x);
  int64_t ApplyEnd(int x);
  double Mid() const { return in_x_ + (out_x_ - in_x_) * 0.5; }
  void PlaceGlyphs();

  int64_t duration_us_ = 0;
  int64_t duration_sec_ = 0;
  int64_t in_sec_ = 0;
  int64_t out_sec_ = 0;
  int in_x_ = 0;
  int out_x_ = 0;
  int bar_width_ = 0;
  int range_width_ = 0;
  int half_start_glyph_ = 0;
  int half_end_glyph_ = 0;
};

}  // namespace korvex::ui
