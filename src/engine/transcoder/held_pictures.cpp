#include "engine/transcoder/held_pictures.h"

#include <algorithm>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/mathematics.h>
}

namespace korvex::engine {

namespace {

constexpr int64_t kStillLag = AV_TIME_BASE / 2;
constexpr int64_t kQuietLag = 5 * AV_TIME_BASE;
// At the end, sound that runs past the pictures by less than this is the sound coder's priming
// and padding, or a source's own small offset: the pictures are not held for it.
constexpr int64_t kEndSlack = AV_TIME_BASE / 10;

bool Encodes(const OutputStream& ost, AVMediaType kind) {
  return ost.encoding_needed && ost.encoder && ost.encoder->codec_type == kind;
}

// Where the sound given to the output stream ends, samples still waiting for a whole coder
// frame included.
int64_t SoundEnd(const OutputStream& ost) {
  int64_t end = OutputTime(ost);
  if (ost.fifo && ost.encoder->sample_rate > 0)
    end += av_rescale(av_audio_fifo_size(ost.fifo.get()), AV_TIME_BASE, ost.encoder->sample_rate);
  return end;
}

// The furthest end of the file's encoded streams of `kind`; kNoTimestamp when it has none.
int64_t FurthestEnd(const TranscoderState& s, int file_index, AVMediaType kind) {
  int64_t furthest = kNoTimestamp;
  for (const OutputStream& ost : s.output_streams) {
    if (ost.file_index != file_index || !Encodes(ost, kind)) continue;
    furthest = std::max(furthest, kind == AVMEDIA_TYPE_AUDIO ? SoundEnd(ost) : OutputTime(ost));
  }
  return furthest;
}

void HoldPictures(TranscoderState& s, OutputStream& ost, bool at_the_end) {
  if (!ost.held_picture || ost.encoder_flushed) return;
  const int64_t sound = FurthestEnd(s, ost.file_index, AVMEDIA_TYPE_AUDIO);
  if (sound == kNoTimestamp) return;
  const InputStream& source = s.input_streams[static_cast<size_t>(ost.source_index)];
  const bool still = IsStillPicture(*source.stream);
  const int64_t allowed = at_the_end ? (still ? 0 : kEndSlack) : still ? kStillLag : kQuietLag;
  if (sound - OutputTime(ost) > allowed) WriteHeldPicture(s, ost, sound);
}

void PadSound(TranscoderState& s, OutputStream& ost, bool at_the_end) {
  const OutputFile& file = *s.registered_outputs[static_cast<size_t>(ost.file_index)];
  if (!file.pairs_sound_with_pictures || ost.encoder_flushed) return;
  const int64_t pictures = FurthestEnd(s, ost.file_index, AVMEDIA_TYPE_VIDEO);
  if (pictures == kNoTimestamp) return;
  if (at_the_end || pictures - SoundEnd(ost) > kQuietLag) PadSoundWithSilence(s, ost, pictures);
}

}  // namespace

bool IsStillPicture(const AVStream& stream) {
  return (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

void KeepPicturesWithSound(TranscoderState& s, bool at_the_end) {
  if (s.join_mode || s.settings.shortest || s.stop_requested) return;
  for (OutputStream& ost : s.output_streams) {
    if (Encodes(ost, AVMEDIA_TYPE_VIDEO)) HoldPictures(s, ost, at_the_end);
  }
  for (OutputStream& ost : s.output_streams) {
    if (Encodes(ost, AVMEDIA_TYPE_AUDIO)) PadSound(s, ost, at_the_end);
  }
}

}  // namespace korvex::engine
