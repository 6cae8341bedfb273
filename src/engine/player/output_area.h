// Where a picture goes in the output area: a centred rectangle of the picture's display
// aspect, the rest of the area black.
#pragma once

extern "C" {
#include <libavutil/rational.h>
}

namespace korvex::engine {

struct PictureRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PictureRect&) const = default;
};

// `forced_aspect` > 0 forces that width/height; < 0 fills the area; 0 takes the picture's
// sample aspect (1 when unknown) times its width/height. Both sides come out even.
PictureRect PictureRectIn(int area_width, int area_height, int picture_width, int picture_height,
                          AVRational sample_aspect, float forced_aspect);

}  // namespace korvex::engine
