/*
 * Maps a clockwise turn to a filter text and builds a PictureFilter from it with format conversion
 * on. Any turn other than 90, 180 or 270 gets libavfilter's pass-through "null" filter.
 */
#include "engine/transcoder/frame_turner.h"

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

}  // namespace

FrameTurner::FrameTurner(int turn) : turn_(turn), filter_(TurnFilters(turn), true) {}

}  // namespace korvex::engine
