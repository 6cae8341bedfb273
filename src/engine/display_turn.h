// How a video stream asks to be shown: phones store the sensor's picture as it was taken and
// record in the stream's display matrix (or, in older files, its "rotate" tag) how far it is
// to be turned. The probe reports, and the transcoder writes, the picture as it is shown.
#pragma once

#include <cstdint>  // before the libraries' headers, which need its constant macros

extern "C" {
#include <libavformat/avformat.h>
}

namespace korvex::engine {

// The clockwise turn the stream asks for: 0, 90, 180 or 270 degrees. A display matrix comes
// before the tag; a turn that is no multiple of 90 degrees goes to the nearest one.
int DisplayTurn(const AVStream& stream);

// True when the turn swaps width and height.
inline bool TurnsSideways(int turn) { return turn == 90 || turn == 270; }

// The size and sample aspect of a stream's pictures once turned.
struct ShownPicture {
  int width = 0, height = 0;
  AVRational sample_aspect{0, 1};
};
ShownPicture ShownPictureOf(int width, int height, AVRational sample_aspect, int turn);
inline ShownPicture ShownPictureOf(const AVCodecParameters& coded, int turn) {
  return ShownPictureOf(coded.width, coded.height, coded.sample_aspect_ratio, turn);
}

// The shape of a stream's pixels: the container's word (an MPEG-PS or Matroska header, a MOV
// "pasp" box) before the bitstream's, as players show it; 0/1 when neither says.
AVRational StreamSampleAspect(const AVStream& stream);
// The stream's pictures once turned, with the sample aspect above.
ShownPicture ShownPictureOf(const AVStream& stream, int turn);

}  // namespace korvex::engine
