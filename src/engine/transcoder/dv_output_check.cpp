/*
 * Builds the messages for DV output the muxer or the DV encoder would refuse. Breach walks the
 * muxer's streams once. The first video stream becomes the picture and every audio stream is
 * collected; any other kind, or a second video stream, ends the walk. Then it checks the picture's
 * codec, its profile (looked up by size, format and time base), the number of sound streams, and
 * each sound's codec, channels and rate. DvRefusalText acts only for the "dv" muxer, and
 * DvPictureRefusalText only for a DV encoder whose size DvPixelShape does not know.
 */
#include "engine/transcoder/dv_output_check.h"

#include <vector>

#include "engine/dv_pixel_shape.h"

extern "C" {
#include <libavcodec/dv_profile.h>
}

namespace korvex::engine {

namespace {

constexpr const char* kRequirements =
    "A DV file holds one picture stream, DV video of 720x480 at 29.97 frames a second (NTSC) or "
    "720x576 at 25 (PAL), and at most two sound streams of 2-channel 16-bit PCM at 48000, 44100 "
    "or 32000 Hz (48000 Hz only with NTSC)";

// The only sample rates a DV sound stream may have.
bool DvRate(int rate) { return rate == 48000 || rate == 44100 || rate == 32000; }

std::string SoundText(const AVCodecParameters& sound) {
  return std::to_string(sound.ch_layout.nb_channels) + " channels of " +
         avcodec_get_name(sound.codec_id) + " at " + std::to_string(sound.sample_rate) + " Hz";
}

// What breaks the requirements, or "" when nothing that can be named does.
std::string Breach(const AVFormatContext& muxer) {
  const AVStream* video = nullptr;
  std::vector<const AVStream*> sounds;
  for (unsigned i = 0; i < muxer.nb_streams; ++i) {
    const AVStream* stream = muxer.streams[i];
    const AVMediaType type = stream->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_VIDEO && !video) {
      video = stream;
    } else if (type == AVMEDIA_TYPE_AUDIO) {
      sounds.push_back(stream);
    } else {
      const char* kind = av_get_media_type_string(type);
      // A second video stream also lands here, giving "it would also hold a video stream"; a type
      // with no name reads as "data".
      return std::string("it would also hold a ") + (kind ? kind : "data") + " stream";
    }
  }
  if (!video) return "the source gives no pictures";
  const AVCodecParameters& picture = *video->codecpar;
  if (picture.codec_id != AV_CODEC_ID_DVVIDEO)
    return std::string("the pictures are coded as ") + avcodec_get_name(picture.codec_id);
  // The stream's time base stands in for the rate in the profile lookup.
  const AVDVProfile* profile = av_dv_codec_profile2(
      picture.width, picture.height, static_cast<AVPixelFormat>(picture.format), video->time_base);
  if (!profile)
    return "the pictures are " + std::to_string(picture.width) + "x" +
           std::to_string(picture.height) + ", a size DV does not have";
  if (sounds.size() > 2) return "it would hold " + std::to_string(sounds.size()) + " sound streams";
  // Any profile whose time base is neither 1/25 nor 1/50 counts as NTSC. For example, 1001/30000
  // has a numerator of 1001, so it is NTSC, and 44100 Hz sound is then refused.
  const bool ntsc =
      profile->time_base.num != 1 || (profile->time_base.den != 25 && profile->time_base.den != 50);
  for (const AVStream* sound : sounds) {
    const AVCodecParameters& p = *sound->codecpar;
    if (p.codec_id != AV_CODEC_ID_PCM_S16LE || p.ch_layout.nb_channels != 2 ||
        !DvRate(p.sample_rate) || (ntsc && p.sample_rate != 48000))
      return "the sound would be " + SoundText(p);
  }
  // An empty result lets DvRefusalText end with the requirements alone.
  return "";
}

}  // namespace

std::string DvPictureRefusalText(const AVCodecContext& encoder) {
  // Only the size is told: the sampling of a size DV has is fitted before the encoder opens.
  if (encoder.codec_id != AV_CODEC_ID_DVVIDEO ||
      DvPixelShape(encoder.width, encoder.height, false).num > 0)
    return "";
  return std::string("Cannot write DV video: ") + kRequirements + "; the pictures are " +
         std::to_string(encoder.width) + "x" + std::to_string(encoder.height) + ".";
}

std::string DvRefusalText(const AVFormatContext& muxer) {
  // A muxer with no output format, or any other format, gets an empty text.
  if (!muxer.oformat || std::string(muxer.oformat->name) != "dv") return "";
  const std::string breach = Breach(muxer);
  // For example: "Cannot write a DV file: A DV file holds …; the source gives no pictures."
  return std::string("Cannot write a DV file: ") + kRequirements +
         (breach.empty() ? "." : "; " + breach + ".");
}

}  // namespace korvex::engine
