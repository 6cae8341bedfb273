#include "engine/transcoder/video_without_pictures.h"

#include <algorithm>

#include "engine/transcoder/transcoder_state.h"

namespace korvex::engine {

bool GivesPictures(const AVCodecParameters& video) {
  return video.format != AV_PIX_FMT_NONE && video.width > 0 && video.height > 0;
}

bool HasVideoWithoutPictures(const AVFormatContext& input) {
  for (unsigned i = 0; i < input.nb_streams; ++i) {
    const AVCodecParameters& stream = *input.streams[i]->codecpar;
    if (stream.codec_type == AVMEDIA_TYPE_VIDEO && !GivesPictures(stream)) return true;
  }
  return false;
}

std::string VideoWithoutPicturesText(int file_index, int stream_index) {
  return "Stream #" + std::to_string(file_index) + "." + std::to_string(stream_index) +
         " holds no pictures (no frame, or an unknown pixel format or size): its video is left "
         "out";
}

void RequireSomethingBesidesVideoWithoutPictures(const TranscoderState& s) {
  if (s.stop_requested || s.video_size > 0 || s.audio_size > 0) return;
  // Subtitles are not counted in bytes; a run that carries them has converted something.
  const bool subtitles =
      std::any_of(s.output_streams.begin(), s.output_streams.end(), [](const OutputStream& ost) {
        return ost.stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE;
      });
  if (subtitles) return;
  const bool pictureless =
      std::any_of(s.input_files.begin(), s.input_files.end(),
                  [](const InputFile& input) { return HasVideoWithoutPictures(*input.context); });
  if (pictureless) Fail(std::string("Nothing was converted") + kNothingBesidesVideoWithoutPictures);
}

}  // namespace korvex::engine
