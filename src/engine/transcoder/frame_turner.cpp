#include "engine/transcoder/frame_turner.h"

#include <utility>

#include "engine/display_turn.h"

namespace korvex::engine {

namespace {

const char* TurnFilters(int turn) {
  switch (turn) {
    case 90:
      return "transpose=dir=clock";
    case 180:
      return "hflip,vflip";
    case 270:
      return "transpose=dir=cclock";
    default:
      return "null";
  }
}

AVRational Inverted(AVRational ratio) {
  return ratio.num > 0 && ratio.den > 0 ? AVRational{ratio.den, ratio.num} : ratio;
}

}  // namespace

ShownPicture ShownPictureOf(int width, int height, AVRational sample_aspect, int turn) {
  ShownPicture shown{width, height, sample_aspect};
  if (TurnsSideways(turn)) {
    std::swap(shown.width, shown.height);
    shown.sample_aspect = Inverted(shown.sample_aspect);
  }
  return shown;
}

FrameTurner::FrameTurner(int turn) : turn_(turn), filter_(TurnFilters(turn), true) {}

}  // namespace korvex::engine
