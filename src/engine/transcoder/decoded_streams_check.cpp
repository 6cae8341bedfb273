// A decoder that refuses most packets of a stream (a file whose parameter sets are missing,
// damage throughout) leaves an output without the source's picture or sound; the loop goes
// on over single bad packets, so the judgement is made once, at the end.
#include "engine/transcoder/transcoder_state.h"

namespace korvex::engine {

void CheckDecodedStreams(const TranscoderState& s) {
  for (const InputStream& ist : s.input_streams) {
    const AVMediaType kind = ist.stream->codecpar->codec_type;
    if (kind != AVMEDIA_TYPE_VIDEO && kind != AVMEDIA_TYPE_AUDIO) continue;
    if (ist.packets_failed * 2 <= ist.packets_decoded) continue;
    Fail(Format("Input stream #%d.%d (%s): %d of %d packets could not be decoded", ist.file_index,
                ist.stream_index, KindName(kind), ist.packets_failed, ist.packets_decoded));
  }
}

}  // namespace korvex::engine
