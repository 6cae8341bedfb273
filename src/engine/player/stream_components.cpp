/*
 * Opens one stream of the file: it picks the slot by media kind, opens a single-threaded decoder,
 * opens the sound device for audio, lets the demuxer pass the stream's packets on, starts the
 * slot's packet queue and then starts the stream's consumer. Closing runs in reverse order. It
 * aborts the queue so the consumer stops, waits for it, flushes leftover packets, sets the stream
 * back to discarded and frees the decoder under the codec lock. The slot's index and stream are
 * set after the decoder opens, and they are reset if the sound device fails.
 */
#include "engine/player/stream_components.h"

#include "engine/codec_lock.h"
#include "engine/display_turn.h"
#include "engine/engine_logger.h"
#include "engine/player/audio_output.h"
#include "engine/player/subtitle_track.h"
#include "engine/player/video_decoder.h"

namespace korvex::engine {

namespace {

// Any other kind, such as data or attachments, gives null, so such streams are never opened and
// closing them does nothing.
StreamSlot* SlotOf(PlaybackContext& context, AVMediaType kind) {
  switch (kind) {
    case AVMEDIA_TYPE_AUDIO:
      return &context.audio;
    case AVMEDIA_TYPE_VIDEO:
      return &context.video;
    case AVMEDIA_TYPE_SUBTITLE:
      return &context.subtitle;
    default:
      return nullptr;
  }
}

void LogError(PlaybackContext& context, const std::string& text) {
  TEngineLogger::Instance().Log(context.host.LogSender(), llError, text);
}

// The library's defaults: error concealment, automatic work-arounds, full resolution. One
// thread, so that a picture comes out for every packet that goes in and the pictures' pacing
// stays with the packets'.
CodecContextPtr OpenDecoder(PlaybackContext& context, const AVStream& stream) {
  const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
  // A codec with no decoder gives no context and fails the same way as a failed parameter copy.
  CodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
  if (!decoder || avcodec_parameters_to_context(decoder.get(), stream.codecpar) < 0) {
    LogError(context, "avcodec_open() failed.");
    return nullptr;
  }
  // Gives the decoder the stream's time base so it can read the packets' time stamps.
  decoder->pkt_timebase = stream.time_base;
  decoder->thread_count = 1;
  int error;
  {
    // Opening takes the same codec lock that CloseDecoder takes to free, so opening and freeing a
    // decoder never overlap.
    CodecLock lock;
    error = avcodec_open2(decoder.get(), codec, nullptr);
  }
  if (error < 0) {
    LogError(context, "avcodec_open() failed.");
    return nullptr;
  }
  return decoder;
}

void CloseDecoder(CodecContextPtr& decoder) {
  CodecLock lock;
  decoder.reset();
}

}  // namespace

bool OpenStreamComponent(PlaybackContext& context, int index) {
  AVStream* stream = context.input->streams[index];
  StreamSlot* slot = SlotOf(context, stream->codecpar->codec_type);
  if (!slot) return false;
  slot->decoder = OpenDecoder(context, *stream);
  if (!slot->decoder) return false;
  slot->index = index;
  slot->stream = stream;
  // If the sound device will not open, everything done so far is undone, and the slot is left
  // closed with the stream still discarded.
  if (slot == &context.audio) {
    context.audio_output = std::make_unique<AudioOutput>(context);
    if (!context.audio_output->OpenDevice()) {
      context.audio_output.reset();
      CloseDecoder(slot->decoder);
      slot->index = -1;
      slot->stream = nullptr;
      return false;
    }
  }
  // The demuxer passes this stream's packets on only from here; before this, and again after
  // closing, they are discarded.
  stream->discard = AVDISCARD_DEFAULT;
  if (slot == &context.video) {
    // The turn must be set before the decode thread starts, because the thread builds its turner
    // from it once, at construction.
    context.turn = DisplayTurn(*stream);
    slot->queue.Start();
    StartVideoDecoder(context);
  } else if (slot == &context.audio) {
    // The duration is in microseconds, or -1 when unknown. For example, 90000 in a 1/90000 time
    // base becomes 1000000.
    context.audio_duration = stream->duration == AV_NOPTS_VALUE
                                 ? -1
                                 : av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q);
    slot->queue.Start();
    context.audio_output->Start();
  } else {
    slot->queue.Start();
    context.subtitles = std::make_unique<SubtitleTrack>(context);
    context.subtitles->Start();
  }
  return true;
}

void CloseStreamComponent(PlaybackContext& context, AVMediaType kind) {
  StreamSlot* slot = SlotOf(context, kind);
  if (!slot || !slot->Open()) return;
  if (slot == &context.video) {
    // Aborting the packet queue and waking the picture queue's waiters frees the decode thread
    // from whichever wait it is in, so the join below returns.
    slot->queue.Abort();
    {
      std::lock_guard lock(context.pictures.mutex);
      context.pictures.changed.notify_all();
    }
    if (context.video_thread.joinable()) context.video_thread.join();
    slot->queue.Flush();
  } else if (slot == &context.audio) {
    // The queue is aborted before the output is closed, so the device's reader stops taking
    // packets; the output object itself stays.
    slot->queue.Abort();
    if (context.audio_output) context.audio_output->Close();
    slot->queue.Flush();
  } else {
    // Stop aborts the subtitle queue and joins its thread; only after that are the leftover
    // packets flushed and the track freed.
    if (context.subtitles) context.subtitles->Stop();
    slot->queue.Flush();
    context.subtitles.reset();
  }
  slot->stream->discard = AVDISCARD_ALL;
  CloseDecoder(slot->decoder);
  slot->stream = nullptr;
  slot->index = -1;
  // Resets the duration to -1 so that it reads as unknown while no audio stream is open.
  if (slot == &context.audio) context.audio_duration = -1;
}

}  // namespace korvex::engine
