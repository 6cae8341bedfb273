// The pixel work of bitmap subtitles: their palettes turned into Y, U, V and their rectangles
// alpha-blended into a planar 4:2:0 picture.
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "engine/player/overlay.h"

namespace korvex::engine {

// A palette entry of the decoders, 0xAARRGGBB, as 0xAAYYUUVV: studio-range BT.601 (Y 16..235,
// U and V 16..240), alpha kept.
uint32_t YuvaFromArgb(uint32_t argb);

// Converts the first `nb_colors` entries of a bitmap rectangle's palette in place.
void ConvertPaletteToYuv(AVSubtitleRect& rect);

// Blends a bitmap rectangle whose palette is already in Y, U, V into `overlay`, clipped to the
// picture. Luma is blended per pixel; each chroma sample by the share of its 2x2 block (as far as
// the block lies inside the picture) that the rectangle covers, weighted by alpha. Indices past
// the palette's colours count as transparent.
void BlendRect(const AVSubtitleRect& rect, Overlay& overlay);

}  // namespace korvex::engine
