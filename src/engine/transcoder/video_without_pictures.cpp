/*
 * Tells whether a stream's parameters can give pictures, builds the warning and refusal texts for
 * video left out or with no decoder, and decides at a run's end whether writing nothing must fail.
 * GivesPictures feeds HasVideoWithoutPictures, which RequireSomethingBesidesVideoWithoutPictures
 * asks of every input file once no bytes and no subtitles were written.
 */
#include "engine/transcoder/video_without_pictures.h"

#include <algorithm>

#include "engine/transcoder/transcoder_state.h"

namespace korvex::engine {

// A stream with width 0, or a known size but no pixel format, counts as without pictures.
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

// The loop stops at the first stream whose file index reaches `files`, so streams listed after it
// are not looked at.
const InputStream* FindVideoWithoutDecoder(const TranscoderState& s, size_t files) {
  for (const InputStream& ist : s.input_streams) {
    if (static_cast<size_t>(ist.file_index) >= files) break;
    if (ist.stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !ist.decoder->codec) return &ist;
  }
  return nullptr;
}

std::string VideoWithoutDecoderText(const InputStream& video) {
  std::string codec;
  // The FourCC part is added only for a nonzero tag; a zero tag leaves the text without it.
  if (const uint32_t tag = video.stream->codecpar->codec_tag) {
    char fourcc[AV_FOURCC_MAX_STRING_SIZE] = {};
    codec = std::string(" (FourCC ") + av_fourcc_make_string(fourcc, tag) + ")";
  }
  return Format(
      "Input stream #%d.%d (video): no decoder knows its codec%s, so its pictures "
      "cannot be converted",
      video.file_index, video.stream_index, codec.c_str());
}

void RequireSomethingBesidesVideoWithoutPictures(const TranscoderState& s) {
  // Any video or audio byte written, or a stop, means there is nothing to refuse.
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
  // Fails only when some input does hold pictureless video; otherwise the run ends quietly with
  // nothing written.
  if (pictureless) Fail(std::string("Nothing was converted") + kNothingBesidesVideoWithoutPictures);
}

}  // namespace korvex::engine
