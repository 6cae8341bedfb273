// The output stream table and the choice of the input stream that feeds each output stream.
#include <algorithm>
#include <string>

#include "engine/transcoder/held_pictures.h"
#include "engine/transcoder/transcoder_state.h"
#include "engine/transcoder/video_without_pictures.h"

namespace korvex::engine {

namespace {

// Both kinds come from the stream's codec parameters; for an output stream that is the type
// BuildOutputStreamTable copied from its encoder before any mapping runs.
AVMediaType KindOfInput(const InputStream& ist) { return ist.stream->codecpar->codec_type; }
AVMediaType KindOfOutput(const OutputStream& ost) { return ost.stream->codecpar->codec_type; }

// Turns a file number and a stream number within that file into an index into input_streams by
// adding the file's first_stream offset, e.g. file 1 starting at 3, stream 2 gives 5; -1 when
// either number is out of range, which the callers turn into a failure.
int InputStreamIndex(const TranscoderState& s, int file, int stream) {
  if (file < 0 || file >= static_cast<int>(s.input_files.size())) return -1;
  const InputFile& input = s.input_files[static_cast<size_t>(file)];
  if (stream < 0 || stream >= static_cast<int>(input.context->nb_streams)) return -1;
  return input.first_stream + stream;
}

// Among the free input streams of the kind: the one that holds the most frames, the first
// when tied (a stream with a count of 0 still beats none, and a still picture such as a song's
// cover counts below every moving stream).
int ChooseFreeInput(const TranscoderState& s, AVMediaType kind, int group,
                    const std::vector<bool>& taken) {
  int chosen = -1;
  // Starts below the -1 of a still picture, so any eligible stream is chosen; the strict
  // comparison keeps the earlier stream on a tie, e.g. counts 0, -1, 120 pick the third, and 0, 0
  // pick the first.
  int64_t best = -2;
  for (size_t j = 0; j < s.input_streams.size(); ++j) {
    const InputStream& ist = s.input_streams[j];
    // Skips inputs already feeding an output, of another kind, or wholly discarded.
    if (taken[j] || KindOfInput(ist) != kind || ist.stream->discard == AVDISCARD_ALL) continue;
    // In join mode the group is the output's file index, so only the input file with the same
    // number can feed it.
    if (s.join_mode && ist.file_index != group) continue;
    const int64_t frames = IsStillPicture(*ist.stream) ? -1 : ist.stream->nb_frames;
    if (frames > best) {
      best = frames;
      chosen = static_cast<int>(j);
    }
  }
  return chosen;
}

// Fallback that ignores which inputs are taken: the last non-discarded input of the kind, so
// several outputs may share one input stream.
int LastUsableInput(const TranscoderState& s, AVMediaType kind) {
  int chosen = -1;
  for (size_t j = 0; j < s.input_streams.size(); ++j) {
    const InputStream& ist = s.input_streams[j];
    if (KindOfInput(ist) == kind && ist.stream->discard != AVDISCARD_ALL)
      chosen = static_cast<int>(j);
  }
  return chosen;
}

}  // namespace

// Flattens every registration's muxer streams into output_streams in registration order, then
// checks the stream maps against that table; first_stream_of tells where each registration's
// streams start, so a later registration of the same file can find its owner's stream k.
void BuildOutputStreamTable(TranscoderState& s) {
  s.output_streams.clear();
  std::vector<size_t> first_stream_of;  // per registration: its first output stream
  for (size_t i = 0; i < s.registered_outputs.size(); ++i) {
    first_stream_of.push_back(s.output_streams.size());
    OutputFile& file = *s.registered_outputs[i];
    AVFormatContext* muxer = file.context.get();
    if (muxer->nb_streams == 0) {
      const bool pictureless = std::any_of(
          s.input_files.begin(), s.input_files.end(),
          [](const InputFile& input) { return HasVideoWithoutPictures(*input.context); });
      Fail(Format("Output file #%d does not contain any stream", static_cast<int>(i)) +
           (pictureless ? kNothingBesidesVideoWithoutPictures : file.why_no_stream));
    }
    // A joined file is registered once per input; its first registration owns the encoders.
    size_t first = 0;
    while (s.registered_outputs[first] != &file) ++first;
    // The search above always stops at or before i, because registration i is the file itself.
    for (unsigned k = 0; k < muxer->nb_streams; ++k) {
      OutputStream ost;
      ost.file_index = static_cast<int>(i);
      ost.stream_index = static_cast<int>(k);
      ost.stream = muxer->streams[k];
      StreamDraft& draft = file.drafts[k];
      ost.stream_copy = draft.stream_copy;
      ost.codec = draft.codec;
      // The first registration moves the draft's encoder into its own storage; later ones only
      // borrow that encoder and its bitstream filter list, so all registrations of a file share
      // one encoder.
      if (first == i) {
        ost.encoder_storage = std::move(draft.encoder);
        ost.encoder = ost.encoder_storage.get();
        ost.bitstream_filter_entries = draft.bitstream_filters;
      } else {
        const OutputStream& owner = s.output_streams[first_stream_of[first] + k];
        ost.encoder = owner.encoder;
        ost.bitstream_filter_entries = owner.bitstream_filter_entries;
      }
      // The kind chosen when the stream was created; the stream's own parameters are only
      // filled once the stream is prepared.
      ost.stream->codecpar->codec_type = ost.encoder->codec_type;
      s.output_streams.push_back(std::move(ost));
    }
  }
  const std::vector<StreamMap>& maps = s.settings.stream_maps;
  // Without maps, MapStreams chooses the inputs itself.
  if (maps.empty()) return;
  // Maps pair with output streams by position, so their counts must agree.
  if (maps.size() != s.output_streams.size())
    Fail("Number of stream maps must match number of output streams");
  // Both the fed stream and the sync stream of each map must exist, e.g. #1.4 fails when file 1
  // has four streams.
  for (const StreamMap& map : maps) {
    if (InputStreamIndex(s, map.file_index, map.stream_index) < 0)
      Fail(Format("Could not find input stream #%d.%d", map.file_index, map.stream_index));
    if (InputStreamIndex(s, map.sync_file_index, map.sync_stream_index) < 0)
      Fail(Format("Could not find sync stream #%d.%d", map.sync_file_index, map.sync_stream_index));
  }
}

// Sets each output stream's source and sync input, marks the source as taken and no longer
// discarded, and fails when nothing of the right kind exists.
void MapStreams(TranscoderState& s) {
  const std::vector<StreamMap>& maps = s.settings.stream_maps;
  std::vector<bool> taken(s.input_streams.size(), false);
  for (size_t i = 0; i < s.output_streams.size(); ++i) {
    OutputStream& ost = s.output_streams[i];
    const AVMediaType kind = KindOfOutput(ost);
    // With maps, map i feeds output stream i, and the kinds must agree; the sync stream is not
    // checked for kind.
    if (!maps.empty()) {
      const StreamMap& map = maps[i];
      ost.source_index = InputStreamIndex(s, map.file_index, map.stream_index);
      ost.sync_index = InputStreamIndex(s, map.sync_file_index, map.sync_stream_index);
      const AVMediaType input_kind =
          KindOfInput(s.input_streams[static_cast<size_t>(ost.source_index)]);
      if (input_kind != kind)
        Fail(Format("Codec type mismatch for mapping #%d.%d (%s) -> #%d.%d (%s)", map.file_index,
                    map.stream_index, KindName(input_kind), ost.file_index, ost.stream_index,
                    KindName(kind)));
    } else {
      int chosen = ChooseFreeInput(s, kind, ost.file_index, taken);
      // The fallback applies only when no program was selected and inputs are not joined.
      if (chosen < 0 && !s.program_selected && !s.join_mode) chosen = LastUsableInput(s, kind);
      if (chosen < 0)
        Fail(Format("Could not find input stream matching output stream #%d.%d (%s)",
                    ost.file_index, ost.stream_index, KindName(kind)));
      ost.source_index = chosen;
      ost.sync_index = chosen;
    }
    // Taken inputs are skipped by ChooseFreeInput for later outputs; clearing the discard flag
    // keeps the chosen input read.
    taken[static_cast<size_t>(ost.source_index)] = true;
    s.input_streams[static_cast<size_t>(ost.source_index)].discard = false;
    ost.progress_active = true;
  }
}

}  // namespace korvex::engine
