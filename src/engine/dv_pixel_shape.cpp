#include "engine/dv_pixel_shape.h"

#include <cmath>
#include <initializer_list>

extern "C" {
#include <libavcodec/dv_profile.h>
}

namespace korvex::engine {

bool NearerWideThanNarrow(double aspect) {
  // The geometric mean of 4:3 and 16:9 lies as far from each by ratio.
  return aspect >= std::sqrt(4.0 / 3.0 * 16.0 / 9.0);
}

AVRational DvPixelShape(int width, int height, bool wide) {
  // Every sampling of one size shares its pixel shapes.
  for (AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV411P, AV_PIX_FMT_YUV422P}) {
    if (const AVDVProfile* profile = av_dv_codec_profile(width, height, format)) {
      return profile->sar[wide ? 1 : 0];
    }
  }
  return AVRational{0, 1};
}

}  // namespace korvex::engine
