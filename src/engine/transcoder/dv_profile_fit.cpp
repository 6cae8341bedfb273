#include "engine/transcoder/dv_profile_fit.h"

#include <initializer_list>

#include "engine/dv_pixel_shape.h"

extern "C" {
#include <libavcodec/dv_profile.h>
}

namespace korvex::engine {

namespace {

const AVDVProfile* ProfileOf(const AVCodecContext* encoder, AVPixelFormat format) {
  return av_dv_codec_profile2(encoder->width, encoder->height, format, encoder->framerate);
}

bool Encodes(const AVCodec* codec, AVPixelFormat format) {
  if (!codec || !codec->pix_fmts) return true;
  for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
    if (*f == format) return true;
  }
  return false;
}

}  // namespace

bool FitDvProfile(AVCodecContext* encoder, const AVCodec* codec) {
  if (encoder->codec_id != AV_CODEC_ID_DVVIDEO) return false;
  bool changed = false;
  if (!ProfileOf(encoder, encoder->pix_fmt)) {
    // The consumer samplings first: PAL DVCPRO's 4:1:1 and the 4:2:2 of DV50 at standard
    // definition have profiles too, but are not what a DV file of that size usually holds.
    for (AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV411P, AV_PIX_FMT_YUV422P}) {
      if (!Encodes(codec, format) || !ProfileOf(encoder, format)) continue;
      encoder->pix_fmt = format;
      changed = true;
      break;
    }
  }
  // A profile matches the rate when it can, else it is the size's and sampling's only one.
  if (const AVDVProfile* profile = ProfileOf(encoder, encoder->pix_fmt)) {
    encoder->time_base = profile->time_base;
    encoder->framerate = av_inv_q(profile->time_base);
    // A DV frame shows 4:3 or 16:9 with its profile's pixels: the stream says what the frames
    // will, whichever the aspect asked is nearer (4:3 when none was asked).
    const AVRational asked = encoder->sample_aspect_ratio;
    const double aspect = asked.num > 0 && asked.den > 0 && encoder->height > 0
                              ? av_q2d(asked) * encoder->width / encoder->height
                              : 4.0 / 3.0;
    encoder->sample_aspect_ratio = profile->sar[NearerWideThanNarrow(aspect) ? 1 : 0];
  }
  return changed;
}

}  // namespace korvex::engine
