/*
 * Opens a converted file and decodes every packet of its best video stream and, when there is one,
 * its best audio stream. It counts the frames and the per-channel samples that come out.
 * CountDecoded drives the read loop, and Decode sends one packet and drains every frame the
 * decoder has ready. Each libav failure becomes a std::runtime_error that holds the path and the
 * name of the failing call.
 */
#include "decoded_counts.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <stdexcept>

#include "engine/library_objects.h"

namespace korvex::bench {

namespace {

using engine::CodecContextPtr;
using engine::FramePtr;
using engine::PacketPtr;

// avformat_close_input takes the address of the pointer, so the deleter passes it the address of
// its own copy.
struct InputDeleter {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;

// Results of 0 or more pass. av_strerror writes a negative result's text into the buffer.
void Check(int result, const std::string& path, const char* call) {
  if (result < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof text);
    throw std::runtime_error(path + ": " + call + ": " + text);
  }
}

CodecContextPtr OpenDecoder(const AVStream& stream, const std::string& path) {
  const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
  if (codec == nullptr) throw std::runtime_error(path + ": no decoder");
  CodecContextPtr decoder{avcodec_alloc_context3(codec)};
  if (!decoder) throw std::runtime_error(path + ": avcodec_alloc_context3 failed");
  Check(avcodec_parameters_to_context(decoder.get(), stream.codecpar), path,
        "avcodec_parameters_to_context");
  // The packets' timestamps are in the stream's time base, and the decoder is told that here.
  decoder->pkt_timebase = stream.time_base;
  Check(avcodec_open2(decoder.get(), codec, nullptr), path, "avcodec_open2");
  return decoder;
}

// Sends the packet (nullptr: the end) and counts what comes out.
void Decode(AVCodecContext& decoder, const AVPacket* packet, AVFrame& frame, DecodedCounts& counts,
            const std::string& path) {
  Check(avcodec_send_packet(&decoder, packet), path, "avcodec_send_packet");
  while (true) {
    const int result = avcodec_receive_frame(&decoder, &frame);
    // EAGAIN means the decoder wants another packet. EOF means it is drained after the nullptr
    // packet. Both end the call without an error.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
    Check(result, path, "avcodec_receive_frame");
    if (decoder.codec_type == AVMEDIA_TYPE_VIDEO) {
      ++counts.video_frames;
    } else {
      // nb_samples is per channel, so a stereo frame of 1024 samples adds 1024.
      counts.audio_samples += frame.nb_samples;
    }
    av_frame_unref(&frame);
  }
}

}  // namespace

DecodedCounts CountDecoded(const std::string& path) {
  AVFormatContext* opened = nullptr;
  Check(avformat_open_input(&opened, path.c_str(), nullptr, nullptr), path, "avformat_open_input");
  InputPtr input{opened};
  Check(avformat_find_stream_info(input.get(), nullptr), path, "avformat_find_stream_info");
  // av_find_best_stream returns a stream index, or a negative error when the file has no such
  // stream.
  const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int audio = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  // A file with no video stream throws here, before any decoder opens.
  Check(video, path, "av_find_best_stream (video)");
  // A file without sound (the GIF) counts no samples.
  if (audio != AVERROR_STREAM_NOT_FOUND) Check(audio, path, "av_find_best_stream (audio)");
  CodecContextPtr video_decoder = OpenDecoder(*input->streams[video], path);
  CodecContextPtr audio_decoder;
  if (audio >= 0) audio_decoder = OpenDecoder(*input->streams[audio], path);

  DecodedCounts counts;
  PacketPtr packet{av_packet_alloc()};
  FramePtr frame{av_frame_alloc()};
  // Packets from streams other than the two chosen ones are skipped without being decoded.
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index == video) {
      Decode(*video_decoder, packet.get(), *frame, counts, path);
    } else if (audio_decoder && packet->stream_index == audio) {
      Decode(*audio_decoder, packet.get(), *frame, counts, path);
    }
    // The packet is unreferenced before the next read, so one AVPacket serves the whole file.
    av_packet_unref(packet.get());
  }
  // The nullptr packets flush the decoders. Frames that a decoder still holds back come out here,
  // and without them the counts would come up short.
  Decode(*video_decoder, nullptr, *frame, counts, path);
  if (audio_decoder) Decode(*audio_decoder, nullptr, *frame, counts, path);
  return counts;
}

}  // namespace korvex::bench
