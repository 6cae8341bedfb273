// The look of the preview's seek and volume bars: a rounded groove whose part before the thumb
// is lit, and the seek thumb picture (or a drawn thumb when the picture is missing). The bars
// draw nothing else; their owners handle the mouse.
#pragma once

#include <QColor>

#include "controls/track_bar2.h"

namespace korvex::ui {

// The seek bars' colours: the part played and the part still to come.
inline const QColor kSeekPlayedColour(118, 152, 202);
inline const QColor kSeekRestColour(36, 75, 123);

// The seek thumb's width in pixels: the pointer formulas of the preview use it.
inline constexpr int kSeekThumbWidth = 13;

// Makes the bar user-drawn with the preview's look and no ticks.
void StylePreviewBar(controls::TTrackBar2& bar);

// The bar position under the pointer at x: the share of the bar's width less `kept_free` pixels,
// times `scale`; 0 when nothing of the width is left.
int PointerPosition(int x, int width, int kept_free, int scale);

}  // namespace korvex::ui
