/*
 * Finds the clockwise turn a stream asks for, from its display matrix or else its rotate tag,
 * rounded to a quarter turn. It also gives the size and sample aspect the pictures have once
 * turned: a 90 or 270 degree turn swaps width and height and inverts the aspect.
 */
#include "engine/display_turn.h"

#include <cmath>
#include <cstdlib>
#include <utility>

extern "C" {
#include <libavutil/display.h>
}

namespace korvex::engine {

namespace {

int NearestQuarterTurn(double clockwise) {
  // lround has no defined result for NaN, so NaN means no turn.
  if (std::isnan(clockwise)) return 0;
  // Example: -90 gives -1 quarters; (-1 % 4 + 4) % 4 is 3, so 270. An angle of 450 gives 5
  // quarters and thus 90.
  const long quarters = std::lround(clockwise / 90.0);
  return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
}

AVRational Inverted(AVRational ratio) {
  // An unknown aspect such as 0/1 stays as it is rather than becoming 1/0.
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

AVRational StreamSampleAspect(const AVStream& stream) {
  const AVRational own = stream.sample_aspect_ratio;
  if (own.num > 0 && own.den > 0) return own;
  const AVRational coded = stream.codecpar->sample_aspect_ratio;
  if (coded.num > 0 && coded.den > 0) return coded;
  return AVRational{0, 1};
}

ShownPicture ShownPictureOf(const AVStream& stream, int turn) {
  const AVCodecParameters& coded = *stream.codecpar;
  return ShownPictureOf(coded.width, coded.height, StreamSampleAspect(stream), turn);
}

int DisplayTurn(const AVStream& stream) {
  size_t size = 0;
  const uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  // A matrix shorter than nine 32-bit entries is ignored and the tag is tried.
  if (matrix && size >= 9 * sizeof(int32_t)) {
    // The matrix's angle counts counterclockwise.
    return NearestQuarterTurn(-av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix)));
  }
  const AVDictionaryEntry* tag = av_dict_get(stream.metadata, "rotate", nullptr, 0);
  if (!tag) return 0;
  char* end = nullptr;
  const double degrees = std::strtod(tag->value, &end);
  // The whole tag must parse as a number; a tag such as "90x" gives 0.
  return end != tag->value && *end == '\0' ? NearestQuarterTurn(degrees) : 0;
}

}  // namespace korvex::engine
