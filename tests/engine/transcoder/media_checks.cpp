/*
 * Implements the checks the transcoder tests use. Convert runs one TTranscoder from options to
 * closed files and collects its progress reports through a ProgressRecorder. ReadSummary reads the
 * parameters of a written file's streams, and ReadSubtitleCues lists the payloads of its subtitle
 * packets. DecodeAll opens decoders through OpenDecoders, routes each packet read to its stream's
 * Decode, which hands every frame to Count, and after end of file drains every decoder with a null
 * packet.
 */
#include "media_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <new>
#include <stdexcept>

#include "engine/engine_exception.h"
#include "engine/library_loader.h"
#include "engine/library_objects.h"
#include "engine/options/task_options.h"
#include "engine/transcoder/transcoder.h"
#include "fixtures/decoded_media.h"

namespace korvex::engine::checks {
namespace {

std::string AvText(int error) {
  // The zeroed buffer of the maximum message size is copied into the returned string.
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

int64_t Microseconds(int64_t time, AVRational time_base) {
  // A missing time stays kNoTimestamp instead of being rescaled; 90000 on a 1/90000 base becomes
  // 1000000.
  return time == AV_NOPTS_VALUE ? kNoTimestamp : av_rescale_q(time, time_base, AV_TIME_BASE_Q);
}

// One stream's decoder and what it has produced so far.
struct StreamDecoder {
  CodecContextPtr context;
  AVRational time_base{};
  // Only the first opened stream of each kind has this set, and only such streams are counted in
  // the report.
  bool first_of_kind = false;
  // Stays 0 when the stream gives no rate; at 25/1 it is 40000.
  int64_t frame_us = 0;  // one picture at the stream's frame rate
};

// Opens a decoder for every audio and video stream; the first failure goes to `error`.
std::map<int, StreamDecoder> OpenDecoders(const AVFormatContext& input, std::string& error) {
  std::map<int, StreamDecoder> decoders;
  bool video_seen = false, audio_seen = false;
  // The loop also ends once `error` is set, so at most one failure is recorded.
  for (unsigned i = 0; i < input.nb_streams && error.empty(); ++i) {
    const AVStream& stream = *input.streams[i];
    const AVMediaType type = stream.codecpar->codec_type;
    if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
    const std::string name = "stream #" + std::to_string(i) + ": ";
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) {
      error = name + "no decoder for " + avcodec_get_name(stream.codecpar->codec_id);
      break;
    }
    StreamDecoder decoder{CodecContextPtr(avcodec_alloc_context3(codec)), stream.time_base};
    // An allocation failure throws instead of going to `error`.
    if (!decoder.context) throw std::bad_alloc();
    int result = avcodec_parameters_to_context(decoder.context.get(), stream.codecpar);
    // Set whether or not the parameters were copied; the combined result is checked after opening.
    decoder.context->pkt_timebase = stream.time_base;
    // The decoder is opened only when copying the parameters succeeded.
    if (result >= 0) result = avcodec_open2(decoder.context.get(), codec, nullptr);
    if (result < 0) {
      error = name + "opening the decoder: " + AvText(result);
      break;
    }
    bool& seen = type == AVMEDIA_TYPE_VIDEO ? video_seen : audio_seen;
    decoder.first_of_kind = !seen;
    // The average rate is preferred; the real base rate is the fallback when the average is
    // unknown.
    const AVRational rate =
        stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    // The inverse rate is one frame's length: 1/25 s rescaled to 40000 microseconds.
    if (rate.num > 0) decoder.frame_us = av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q);
    // Marked only after `first_of_kind` was read, so later streams of the same kind stay
    // uncounted.
    seen = true;
    // Keyed by stream index so packets find their decoder by `stream_index`.
    decoders.emplace(static_cast<int>(i), std::move(decoder));
  }
  return decoders;
}

void Count(const StreamDecoder& decoder, const AVFrame& frame, DecodeReport& report) {
  if (!decoder.first_of_kind) return;
  int64_t time = Microseconds(frame.best_effort_timestamp, decoder.time_base);
  if (decoder.context->codec_type == AVMEDIA_TYPE_VIDEO) {
    // A picture left in the decoder at the end of an MPEG program stream comes without a time:
    // it follows the one before.
    if (time == kNoTimestamp && report.video_frames > 0)
      time = report.last_video_us + decoder.frame_us;
    // The post-increment makes only the first frame set the start time.
    if (report.video_frames++ == 0) report.first_video_us = time;
    report.last_video_us = time;
  } else {
    if (report.audio_samples == 0) report.first_audio_us = time;
    report.audio_samples += frame.nb_samples;
    report.largest_audio_block = std::max(report.largest_audio_block, frame.nb_samples);
    report.last_audio_us = time;
  }
}

// Sends `packet` (nullptr drains) and takes every frame that is ready; false after a failure,
// which goes to `error`.
bool Decode(int index, StreamDecoder& decoder, const AVPacket* packet, AVFrame& frame,
            DecodeReport& report) {
  const std::string name = "stream #" + std::to_string(index) + ": ";
  // A null packet puts the decoder into draining, after which it returns its held frames and then
  // end of file.
  int result = avcodec_send_packet(decoder.context.get(), packet);
  if (result < 0) {
    report.error = name + "decoding: " + AvText(result);
    return false;
  }
  while ((result = avcodec_receive_frame(decoder.context.get(), &frame)) >= 0) {
    Count(decoder, frame, report);
    // Unreferencing lets the one frame be reused for the next receive.
    av_frame_unref(&frame);
  }
  // EAGAIN means more input is needed and EOF that draining is done; neither is a failure.
  if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
  report.error = name + "decoding: " + AvText(result);
  return false;
}

}  // namespace

void TranscoderTest::SetUp() {
  // The base runs first so the test's folder and environment exist before the libraries load; a
  // failed load stops the test.
  TempEnvironment::SetUp();
  ASSERT_TRUE(TLibraryLoader::Instance().LoadLibs(kConverterLibraries))
      << TLibraryLoader::Instance().LastLoadError();
}

const TranscodeProgress* ConvertResult::FinalReport() const {
  // Null when there are no reports or the last one is not marked final.
  return !reports.empty() && reports.back().Final ? &reports.back() : nullptr;
}

ConvertResult Convert(const std::string& input_path, const std::string& output_path,
                      const std::string& input_option_text, const std::string& output_option_text,
                      bool pipelined) {
  TInputOptions input;
  // Only the option text is set; every other field keeps its default.
  input.ExtOptions = input_option_text;
  TOutputOptions output;
  output.ExtOptions = output_option_text;
  return Convert(input_path, output_path, input, output, pipelined);
}

ConvertResult Convert(const std::string& input_path, const std::string& output_path,
                      const TInputOptions& input, const TOutputOptions& output, bool pipelined) {
  ConvertResult result;
  TLibraryLoader& loader = TLibraryLoader::Instance();
  // Loading here lets Convert run outside a TranscoderTest too; a failed load goes to `error`
  // instead of throwing.
  if (!loader.LoadLibs(kConverterLibraries)) {
    result.error = loader.LastLoadError();
    return result;
  }
  // Declared before the transcoder, so it is destroyed after it.
  ProgressRecorder recorder;
  TTranscoder transcoder;
  transcoder.SetCallouts(&recorder);
  transcoder.SetPipelined(pipelined);
  // AddOutput is not tried once AddInput fails.
  if (!transcoder.AddInput(input_path, &input) || !transcoder.AddOutput(output_path, &output)) {
    result.error = transcoder.ErrorText();
  } else {
    try {
      transcoder.Transcode();
      result.success = true;
    } catch (const EngineException& error) {
      result.error = error.what();
    }
    result.finished = transcoder.Finished();
  }
  // Codecs are closed before files, on every path including a rejected input or output.
  transcoder.CloseCodecs();
  transcoder.CloseFiles();
  // Taken after closing, so any report made while closing is included.
  result.reports = std::move(recorder.reports);
  return result;
}

MediaSummary ReadSummary(const std::string& path) {
  const fixtures::OpenedMedia media = fixtures::OpenMedia(path);
  if (media.error < 0) throw std::runtime_error(path + ": " + AvText(media.error));
  const AVFormatContext& input = *media.input;
  MediaSummary summary;
  summary.container = input.iformat->name;
  // Without a container duration the default kNoTimestamp stays.
  if (input.duration != AV_NOPTS_VALUE) summary.duration_us = input.duration;
  for (unsigned i = 0; i < input.nb_streams; ++i) {
    const AVStream& stream = *input.streams[i];
    const AVCodecParameters& codec = *stream.codecpar;
    // The empty name marks that no video stream was taken yet, so only the first one fills the
    // summary.
    if (codec.codec_type == AVMEDIA_TYPE_VIDEO && summary.video_codec.empty()) {
      summary.video_codec = avcodec_get_name(codec.codec_id);
      summary.width = codec.width;
      summary.height = codec.height;
      summary.frame_rate = stream.r_frame_rate;
    } else if (codec.codec_type == AVMEDIA_TYPE_AUDIO && summary.audio_codec.empty()) {
      summary.audio_codec = avcodec_get_name(codec.codec_id);
      summary.sample_rate = codec.sample_rate;
      summary.channels = codec.ch_layout.nb_channels;
      summary.audio_frame_size = codec.frame_size;
    }
  }
  return summary;
}

DecodeReport DecodeAll(const std::string& path) {
  DecodeReport report;
  fixtures::OpenedMedia media = fixtures::OpenMedia(path);
  if (media.error < 0) {
    report.error = "opening: " + AvText(media.error);
    return report;
  }
  std::map<int, StreamDecoder> decoders = OpenDecoders(*media.input, report.error);
  // A decoder that did not open ends the run before any packet is read.
  if (!report.error.empty()) return report;
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  if (!packet || !frame) throw std::bad_alloc();
  int read;
  while ((read = av_read_frame(media.input.get(), packet.get())) >= 0) {
    const auto decoder = decoders.find(packet->stream_index);
    // Packets of streams without a decoder, such as subtitles, count as decoded and are only
    // released.
    const bool decoded = decoder == decoders.end() ||
                         Decode(decoder->first, decoder->second, packet.get(), *frame, report);
    // Released before the early return, so the packet is clean for each read.
    av_packet_unref(packet.get());
    if (!decoded) return report;
  }
  // Only end of file counts as reading the whole file.
  if (read != AVERROR_EOF) {
    report.error = "reading: " + AvText(read);
    return report;
  }
  // The map drains decoders in stream index order and stops at the first failure.
  for (auto& [index, decoder] : decoders) {
    if (!Decode(index, decoder, nullptr, *frame, report)) return report;
  }
  return report;
}

std::vector<fixtures::SubtitleCue> ReadSubtitleCues(const std::string& path) {
  fixtures::OpenedMedia media = fixtures::OpenMedia(path);
  if (media.error < 0) throw std::runtime_error(path + ": " + AvText(media.error));
  const int index =
      av_find_best_stream(media.input.get(), AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
  std::vector<fixtures::SubtitleCue> cues;
  // A negative index means the file has no subtitle stream, giving an empty list.
  if (index < 0) return cues;
  const AVRational base = media.input->streams[index]->time_base;
  PacketPtr packet(av_packet_alloc());
  if (!packet) throw std::bad_alloc();
  while (av_read_frame(media.input.get(), packet.get()) >= 0) {
    // Packets of two bytes or fewer hold no words and are skipped.
    if (packet->stream_index == index && packet->size > 2) {
      const int64_t start = Microseconds(packet->pts, base);
      // The end is the start plus the packet's duration: start 200000 and duration 600000 give
      // 800000.
      cues.push_back({start, start + Microseconds(packet->duration, base),
                      std::string(reinterpret_cast<const char*>(packet->data),
                                  static_cast<size_t>(packet->size))});
    }
    // Every packet is released, whether or not it became a cue.
    av_packet_unref(packet.get());
  }
  return cues;
}

}  // namespace korvex::engine::checks
