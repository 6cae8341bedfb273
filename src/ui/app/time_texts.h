// The time texts of the preview and the trim dialog.
#pragma once

#include <QString>
#include <cstdint>

namespace korvex::ui {

// Whole seconds as hours (unpadded, not wrapped at 24), minutes and seconds: 65 gives
// "0:01:05", 3725 gives "1:02:05". A negative number counts as 0.
QString TimeText(int64_t seconds);

// Microseconds as "hh:mm:ss.mmm", hours at least two digits and not wrapped, milliseconds
// truncated: 3725123456 gives "01:02:05.123". A negative time counts as 0.
QString MicrosText(int64_t microseconds);

// Microseconds to whole seconds, halves going to the even neighbour (2.5 s gives 2).
int64_t RoundedSeconds(int64_t microseconds);

}  // namespace korvex::ui
