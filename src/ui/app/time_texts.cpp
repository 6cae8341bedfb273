/*
 * Formats durations for labels. Inputs are clamped at zero, so no minus sign ever appears.
 */
#include "ui/app/time_texts.h"

#include <algorithm>
#include <cmath>

namespace korvex::ui {

namespace {

QString TwoDigits(int64_t value) { return QString::number(value).rightJustified(2, '0'); }

}  // namespace

QString TimeText(int64_t seconds) {
  seconds = std::max<int64_t>(seconds, 0);
  // Hours are not reduced modulo 24: 90000 seconds give "25:00:00".
  return QString::number(seconds / 3600) + ':' + TwoDigits(seconds / 60 % 60) + ':' +
         TwoDigits(seconds % 60);
}

QString MicrosText(int64_t microseconds) {
  microseconds = std::max<int64_t>(microseconds, 0);
  const int64_t seconds = microseconds / 1'000'000;
  return TwoDigits(seconds / 3600) + ':' + TwoDigits(seconds / 60 % 60) + ':' +
         TwoDigits(seconds % 60) + '.' +
         QString::number(microseconds / 1000 % 1000).rightJustified(3, '0');
}

int64_t RoundedSeconds(int64_t microseconds) {
  // nearbyint in the default rounding mode sends halves to the even neighbour: 1500000 gives 2,
  // and 2500000 also gives 2.
  return static_cast<int64_t>(std::nearbyint(static_cast<double>(microseconds) / 1e6));
}

}  // namespace korvex::ui
