#include "engine/player/demux_thread.h"

#include <thread>

#include "engine/codec_lock.h"
#include "engine/engine_logger.h"
#include "engine/engine_texts.h"
#include "engine/player/stream_components.h"

namespace korvex::engine {

namespace {

using std::chrono::milliseconds;

void Sleep(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

// Blocking calls of the input return early once the file is being closed.
int InterruptTest(void* opaque) {
  return static_cast<PlaybackContext*>(opaque)->abort_request ? 1 : 0;
}

bool OpenInput(PlaybackContext& context) {
  AVDictionary* raw_options = nullptr;
  if (context.settings.frame_width > 0 && context.settings.frame_height > 0) {
    const std::string size = std::to_string(context.settings.frame_width) + "x" +
                             std::to_string(context.settings.frame_height);
    av_dict_set(&raw_options, "video_size", size.c_str(), 0);
  }
  av_dict_set(&raw_options, "framerate", "25", 0);
  DictionaryPtr options(raw_options);
  const AVIOInterruptCB interrupt{InterruptTest, &context};
  AVDictionary* passed = options.release();
  const int error =
      OpenInputContext(context.file_name, nullptr, &passed, context.input, &interrupt);
  options.reset(passed);
  if (error < 0) {
    context.host.SetLastError(ErrorText(context.file_name, error));
    return false;
  }
  int analysed;
  {
    CodecLock lock;
    analysed = avformat_find_stream_info(context.input.get(), nullptr);
  }
  if (analysed < 0) {
    context.host.SetLastError(
        Format("%s: could not find codec parameters", context.file_name.c_str()));
    return false;
  }
  AVFormatContext& input = *context.input;
  if (input.pb) input.pb->eof_reached = 0;
  const std::string demuxer = input.iformat->name;
  context.image_sequence = demuxer == "image2";
  context.live_capture = demuxer == "vfwcap" || demuxer == "vfwcapture";
  context.start_time = input.start_time == AV_NOPTS_VALUE ? 0 : input.start_time;
  context.duration = input.duration == AV_NOPTS_VALUE ? -1 : input.duration;
  return true;
}

// The stream of a kind that the library ranks best: the one with the most pictures or sound
// frames seen while the input was analysed.
int ChooseStream(PlaybackContext& context, AVMediaType kind) {
  const int index = av_find_best_stream(context.input.get(), kind, -1, -1, nullptr, 0);
  return index < 0 ? -1 : index;
}

bool StartUp(PlaybackContext& context) {
  if (!OpenInput(context)) return false;
  context.host.AttachProbe(context.input.get());
  AVFormatContext& input = *context.input;
  for (unsigned i = 0; i < input.nb_streams; ++i) input.streams[i]->discard = AVDISCARD_ALL;
  const bool video_allowed = !context.settings.disable_video;
  const int audio = context.settings.disable_audio ? -1 : ChooseStream(context, AVMEDIA_TYPE_AUDIO);
  const int video = video_allowed ? ChooseStream(context, AVMEDIA_TYPE_VIDEO) : -1;
  const int subtitle = video_allowed ? ChooseStream(context, AVMEDIA_TYPE_SUBTITLE) : -1;
  if (audio >= 0) OpenStreamComponent(context, audio);
  if (video >= 0) OpenStreamComponent(context, video);
  if (subtitle >= 0) OpenStreamComponent(context, subtitle);
  if (!context.HasVideo() && !context.HasAudio()) {
    context.host.SetLastError(
        Format("%s: could not open codecs, no stream to play.", context.file_name.c_str()));
    return false;
  }
  return true;
}

// A seek to a time goes to the key frame at or before the target, whatever the direction: the
// decoders then drop what lies before the target, so that a step forward never shows an earlier
// picture than the one asked for. A byte seek goes where the demuxer can.
int SeekInput(PlaybackContext& context) {
  AVFormatContext* input = context.input.get();
  const int64_t target = context.seek_target;
  const int flags = context.seek_flags;
  if (flags & AVSEEK_FLAG_BYTE) {
    int error = avformat_seek_file(input, -1, INT64_MIN, target, INT64_MAX, flags);
    if (error < 0) error = av_seek_frame(input, -1, target, flags);
    if (error < 0) error = av_seek_frame(input, -1, target, flags ^ AVSEEK_FLAG_BACKWARD);
    return error;
  }
  const int forward = flags & ~AVSEEK_FLAG_BACKWARD;
  int error = avformat_seek_file(input, -1, INT64_MIN, target, target, forward);
  if (error < 0) error = av_seek_frame(input, -1, target, forward | AVSEEK_FLAG_BACKWARD);
  // No key frame before the target (it lies before the first one): the nearest after it.
  if (error < 0) error = av_seek_frame(input, -1, target, forward);
  return error;
}

void CarryOutSeek(PlaybackContext& context) {
  const int error = SeekInput(context);
  if (error < 0) {
    TEngineLogger::Instance().LogFormat(context.host.LogSender(), llError,
                                        "%s: error while seeking", context.file_name.c_str());
    if (context.HasVideo()) context.signals.picture_after_seek.Set();
  } else {
    // Before the flush reaches the video decoder, which may take it at once: marked after it,
    // the decoder's "flushed" would be lost and every later picture dropped as one from before
    // the seek.
    context.seek_start = context.seek_flags & AVSEEK_FLAG_BYTE
                             ? -1.0
                             : static_cast<double>(context.seek_target) / AV_TIME_BASE;
    if (context.HasVideo()) {
      context.flushed_since_seek = false;
      context.signals.picture_after_seek.Reset();
    }
    for (StreamSlot* slot : {&context.audio, &context.subtitle, &context.video}) {
      if (!slot->Open()) continue;
      slot->queue.Flush();
      slot->queue.PutFlush();
    }
  }
  context.eof_reported = false;
  context.end_reached = false;
  context.seek_request = false;
  context.seek_display_pending = true;
  context.signals.seek_done.Set();
  if (!context.HasVideo()) context.signals.seek_in_progress = false;
  context.end_of_file = false;
}

bool MayRead(const PlaybackContext& context) {
  const int64_t total =
      context.audio.queue.Bytes() + context.video.queue.Bytes() + context.subtitle.queue.Bytes();
  if (total > kQueuedBytesLimit) return false;
  return (context.HasAudio() && context.audio.queue.Bytes() <= kAudioQueueBytes) ||
         (context.HasVideo() && context.video.queue.Packets() <= kQueuedPacketsPerStream) ||
         (context.subtitle.Open() && context.subtitle.queue.Packets() <= kQueuedPacketsPerStream);
}

void AtEndOfInput(PlaybackContext& context) {
  if (context.HasVideo()) {
    context.video.queue.PutEmpty(context.video.index);
    context.signals.picture_after_seek.Set();
  }
  Sleep(10);
  if (context.audio.queue.Bytes() == 0 && context.video.queue.Bytes() == 0 &&
      context.subtitle.queue.Bytes() == 0)
    context.end_reached = true;
}

// A failed read: retried, reported once per seek; false when the input cannot go on.
bool AfterReadFailure(PlaybackContext& context, int error) {
  if (error == AVERROR(EAGAIN)) {
    Sleep(10);
    return true;
  }
  if (context.HasVideo()) context.signals.picture_after_seek.Set();
  if (!context.image_sequence && !context.eof_reported) {
    context.eof_reported = true;
    auto& logger = TEngineLogger::Instance();
    if (error == AVERROR_EOF)
      logger.LogFormat(context.host.LogSender(), llInfo, "reach end of file: %s",
                       context.file_name.c_str());
    else
      logger.LogFormat(context.host.LogSender(), llError, "error #%d while reading file: %s", error,
                       context.file_name.c_str());
  }
  if (error == AVERROR_EOF) context.end_of_file = true;
  AVIOContext* io = context.input->pb;
  if (io && io->error < 0 && io->error != AVERROR_EOF) return false;
  Sleep(100);
  return true;
}

void ReadLoop(PlaybackContext& context) {
  AVFormatContext* input = context.input.get();
  bool last_paused = false;
  PacketPtr packet(av_packet_alloc());
  while (!context.abort_request) {
    if (context.paused != last_paused) {
      last_paused = context.paused;
      if (last_paused)
        context.read_pause_result = av_read_pause(input);
      else
        av_read_play(input);
    }
    if (context.seek_request) CarryOutSeek(context);
    if (!MayRead(context)) {
      Sleep(10);
      continue;
    }
    if (context.end_of_file || (input->pb && avio_feof(input->pb))) {
      AtEndOfInput(context);
      continue;
    }
    context.inside_read = true;
    const int error = av_read_frame(input, packet.get());
    context.inside_read = false;
    if (context.abort_request) break;
    if (error < 0) {
      if (!AfterReadFailure(context, error)) break;
      continue;
    }
    const int index = packet->stream_index;
    if (index == context.audio.index)
      context.audio.queue.Put(*packet);
    else if (index == context.video.index)
      context.video.queue.Put(*packet);
    else if (index == context.subtitle.index)
      context.subtitle.queue.Put(*packet);
    av_packet_unref(packet.get());
  }
  // The input cannot go on: wait to be closed.
  while (!context.abort_request) Sleep(100);
}

void ShutDown(PlaybackContext& context) {
  if (context.startup_status != 1) context.startup_status = -1;
  // The video's decode thread reads the sound clock: it ends first.
  CloseStreamComponent(context, AVMEDIA_TYPE_VIDEO);
  CloseStreamComponent(context, AVMEDIA_TYPE_AUDIO);
  CloseStreamComponent(context, AVMEDIA_TYPE_SUBTITLE);
  context.host.AttachProbe(nullptr);
  context.input.reset();
}

}  // namespace

void RunDemux(PlaybackContext& context) {
  const bool started = StartUp(context);
  if (started) {
    context.startup_status = 1;
    ReadLoop(context);
  }
  ShutDown(context);
  if (!started) {
    context.host.PostEvent(PlaybackEvent::kQuit);
    context.startup_status = -2;
  }
}

}  // namespace korvex::engine
