/*
 * Works out each input stream's time window and cuts decoded frames to it. WindowOf takes the
 * later of the input's start mark and a nonzero output start as the begin, and the output start
 * plus the recording time as the end. CutToWindow then checks each frame against that window: a
 * picture is judged by its middle, and a block of samples is trimmed sample by sample. In both
 * cases it moves `ist.pts` forward to the window's begin.
 */
#include "engine/transcoder/stream_window.h"

#include <algorithm>

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

namespace korvex::engine {

namespace {

// Removes `count` samples from the block's start: the frame gets a buffer of its own that
// holds the rest.
bool DropLeadingSamples(AVFrame& frame, int count) {
  // The kept samples go into a new buffer, so the frame's data starts at its first kept sample.
  // The caller passes 0 < count < nb_samples.
  FramePtr rest(av_frame_alloc());
  if (!rest) return false;
  rest->format = frame.format;
  rest->sample_rate = frame.sample_rate;
  rest->nb_samples = frame.nb_samples - count;
  if (av_channel_layout_copy(&rest->ch_layout, &frame.ch_layout) < 0 ||
      av_frame_get_buffer(rest.get(), 0) < 0 || av_frame_copy_props(rest.get(), &frame) < 0)
    return false;
  av_samples_copy(rest->extended_data, frame.extended_data, 0, count, rest->nb_samples,
                  frame.ch_layout.nb_channels, static_cast<AVSampleFormat>(frame.format));
  // Nothing in `frame` changes until every allocation has succeeded, so a failed call leaves the
  // block whole.
  av_frame_unref(&frame);
  av_frame_move_ref(&frame, rest.get());
  return true;
}

int SamplesIn(int64_t microseconds, int sample_rate) {
  // Example: 20000 µs at 48000 Hz gives 960 samples.
  return static_cast<int>(av_rescale(microseconds, sample_rate, AV_TIME_BASE));
}

}  // namespace

StreamWindow WindowOf(const TranscoderState& s, const InputStream& ist) {
  StreamWindow window;
  const InputFile& file = s.input_files[static_cast<size_t>(ist.file_index)];
  const int64_t output_start = s.settings.start_time;
  window.begin = file.start_mark;
  // Example: a mark at 2 s with an output start of 5 s gives begin = 5 s. An output start of 0
  // keeps the mark.
  if (output_start != 0 && (window.begin == kNoTimestamp || output_start > window.begin))
    window.begin = output_start;
  // The end counts from the output start: start 5 s plus recording 10 s gives end = 15 s.
  if (s.settings.recording_time != INT64_MAX) window.end = s.settings.recording_time + output_start;
  return window;
}

bool CutToWindow(const StreamWindow& window, InputStream& ist, AVFrame& frame) {
  if (ist.stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
    // Example: pts 0 and next_pts 40000 give middle 20000, so a begin of 30000 drops this picture.
    const int64_t middle = ist.pts + (ist.next_pts - ist.pts) / 2;
    if (window.begin != kNoTimestamp && middle < window.begin) return false;
    if (window.end != kNoTimestamp && middle >= window.end) return false;
    if (window.begin != kNoTimestamp && ist.pts < window.begin) ist.pts = window.begin;
    return true;
  }
  if (window.begin != kNoTimestamp && ist.next_pts <= window.begin) return false;
  if (window.end != kNoTimestamp && ist.pts >= window.end) return false;
  // Without a sample rate no sample count can be derived, so the block is kept whole.
  if (frame.sample_rate <= 0) return true;
  if (window.end != kNoTimestamp && ist.next_pts > window.end) {
    // Example: pts 0 and end 10000 µs at 48000 Hz keep at most 480 samples.
    frame.nb_samples =
        std::min(frame.nb_samples, SamplesIn(window.end - ist.pts, frame.sample_rate));
  }
  if (window.begin != kNoTimestamp && ist.pts < window.begin) {
    const int early = SamplesIn(window.begin - ist.pts, frame.sample_rate);
    // When the leading cut would take every sample, the block is dropped instead of being emptied.
    if (early >= frame.nb_samples) return false;
    if (early > 0 && !DropLeadingSamples(frame, early)) Fail("Out of memory in do_audio_out");
    ist.pts = window.begin;
  }
  // After the end trim the rounding can leave zero samples.
  return frame.nb_samples > 0;
}

}  // namespace korvex::engine
