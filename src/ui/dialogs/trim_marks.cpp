#include "ui/dialogs/trim_marks.h"

#include <cmath>

#include "ui/app/time_texts.h"

namespace korvex::ui {
namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;

// Halves go to the even neighbour, as every rounding of the program does.
int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

void TrimMarks::SetDuration(int64_t duration_us) {
  duration_us_ = duration_us;
  duration_sec_ = RoundedSeconds(duration_us);
  PlaceGlyphs();
}

void TrimMarks::SetGeometry(int bar_width, int start_glyph_width, int end_glyph_width) {
  bar_width_ = bar_width;
  range_width_ = bar_width - end_glyph_width;
  half_start_glyph_ = RoundHalfEven(start_glyph_width / 2.0);
  half_end_glyph_ = RoundHalfEven(end_glyph_width / 2.0);
  PlaceGlyphs();
}

void TrimMarks::SetSeconds(int64_t in_sec, int64_t out_sec) {
  in_sec_ = in_sec;
  out_sec_ = out_sec;
  PlaceGlyphs();
}

void TrimMarks::PlaceGlyphs() {
  if (duration_sec_ <= 0) {
    in_x_ = out_x_ = 0;
    return;
  }
  const double pixels_per_second = static_cast<double>(range_width_) / duration_sec_;
  in_x_ = RoundHalfEven(in_sec_ * pixels_per_second);
  out_x_ = RoundHalfEven(out_sec_ * pixels_per_second);
}

int64_t TrimMarks::ApplyStart(int x) {
  // A press within half a glyph of the left edge means the very start.
  in_x_ = x < half_start_glyph_ ? 0 : x - half_start_glyph_;
  const double duration = static_cast<double>(duration_us_) / kMicrosPerSecond;
  in_sec_ =
      bar_width_ > 0 ? static_cast<int64_t>(in_x_ / static_cast<double>(bar_width_) * duration) : 0;
  return in_sec_;
}

int64_t TrimMarks::ApplyEnd(int x) {
  out_x_ = x - half_end_glyph_;
  const double duration = static_cast<double>(duration_us_) / kMicrosPerSecond;
  out_sec_ = range_width_ > 0
                 ? static_cast<int64_t>(out_x_ / static_cast<double>(range_width_) * duration)
                 : 0;
  return out_sec_;
}

std::optional<int64_t> TrimMarks::ApplyRules(int x, int start_limit, int end_limit) {
  std::optional<int64_t> moved;
  if (x <= Mid() && x > 0 && x <= start_limit) moved = ApplyStart(x);
  // The middle between the glyphs is taken again: the start glyph may just have moved.
  if (x > Mid() && x <= end_limit) moved = ApplyEnd(x);
  return moved;
}

std::optional<int64_t> TrimMarks::Press(int x) { return ApplyRules(x, range_width_, range_width_); }

std::optional<int64_t> TrimMarks::Release(int x) {
  return ApplyRules(x, range_width_, range_width_);
}

std::optional<int64_t> TrimMarks::Drag(int x) {
  if (!CanDrag()) return std::nullopt;
  return ApplyRules(x, range_width_ + half_start_glyph_, range_width_ + half_end_glyph_);
}

TrimResult TrimMarks::Result() const {
  // Marks out of order or outside the source keep the whole length.
  const bool ordered =
      in_sec_ >= 0 && out_sec_ > 0 && in_sec_ < out_sec_ && out_sec_ <= duration_sec_;
  const int64_t kept = ordered ? out_sec_ - in_sec_ : duration_sec_;
  if (kept <= 0) return {};
  TrimResult result;
  result.TrimStart = in_sec_ > 0 ? in_sec_ * kMicrosPerSecond : 0;
  result.TrimDuration = kept >= duration_sec_ ? 0 : kept * kMicrosPerSecond;
  result.KeptSeconds = kept;
  return result;
}

}  // namespace korvex::ui
