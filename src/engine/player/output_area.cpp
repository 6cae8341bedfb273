/*
 * Fits a picture of the chosen display aspect into the output area, as large as fits and centred.
 */
#include "engine/player/output_area.h"

#include <cmath>

namespace korvex::engine {

PictureRect PictureRectIn(int area_width, int area_height, int picture_width, int picture_height,
                          AVRational sample_aspect, float forced_aspect) {
  double aspect;
  if (forced_aspect > 0) {
    aspect = forced_aspect;
  } else if (forced_aspect < 0 && area_width > 0 && area_height > 0) {
    aspect = static_cast<double>(area_width) / area_height;
  } else {
    const double sample = sample_aspect.num > 0 && sample_aspect.den > 0 ? av_q2d(sample_aspect)
                                                                         : 1.0;
    aspect = picture_height > 0 ? sample * picture_width / picture_height : 1.0;
  }
  int height = area_height;
  // The height first fills the area, and & ~1 makes the width even; e.g. a 1280x720 area at 4:3
  // gives width 960 at x 160.
  int width = static_cast<int>(std::lround(height * aspect)) & ~1;
  // Too wide: the width fills the area instead and the height shrinks, e.g. an 800x600 area at
  // 16:9 gives 800x450 at y 75.
  if (width > area_width) {
    width = area_width;
    height = static_cast<int>(std::lround(width / aspect)) & ~1;
  }
  return {(area_width - width) / 2, (area_height - height) / 2, width, height};
}

}  // namespace korvex::engine
