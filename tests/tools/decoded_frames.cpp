/*
 * Decodes chosen frames of a file's video in one pass and turns each into an RGB picture.
 * DecodeFrames opens the stream that av_find_best_stream picks and feeds its packets to a
 * single-threaded decoder. It counts frames in the order the decoder gives them and hands only the
 * wanted ones to ToRgb. It stops after the largest index and throws through CheckAv on any library
 * error.
 */
#include "decoded_frames.h"

#include <new>
#include <stdexcept>

#include "fixtures/av_error.h"
#include "fixtures/ffmpeg_ptr.h"

namespace korvex::testing {

namespace {

using fixtures::CheckAv;

// Converts at the same size into packed RGB24, 3 bytes per pixel, so one row is 3 * width bytes
// and pixels holds width * height entries before sws_scale writes them.
fixtures::RgbPicture ToRgb(const AVFrame& frame) {
  fixtures::RgbPicture picture;
  picture.width = frame.width;
  picture.height = frame.height;
  picture.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
  fixtures::ScalerPtr scaler(sws_getContext(
      frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width,
      frame.height, AV_PIX_FMT_RGB24, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
  if (!scaler) throw std::runtime_error("no conversion to RGB");
  uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(picture.pixels.data())};
  int strides[4] = {3 * frame.width};
  sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
  return picture;
}

}  // namespace

std::map<int, fixtures::RgbPicture> DecodeFrames(const std::string& path,
                                                 const std::set<int>& indices) {
  std::map<int, fixtures::RgbPicture> pictures;
  // An empty set returns at once, without opening the file.
  if (indices.empty()) return pictures;
  fixtures::OpenedMedia media = fixtures::OpenMedia(path);
  CheckAv(media.error, path, "opening");
  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(media.input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  CheckAv(stream, path, "finding the video");
  fixtures::CodecContextPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder) throw std::bad_alloc();
  CheckAv(avcodec_parameters_to_context(decoder.get(), media.input->streams[stream]->codecpar),
          path, "describing the decoder");
  decoder->thread_count = 1;
  CheckAv(avcodec_open2(decoder.get(), codec, nullptr), path, "opening the decoder");
  fixtures::PacketPtr packet(av_packet_alloc());
  fixtures::FramePtr frame(av_frame_alloc());
  if (!packet || !frame) throw std::bad_alloc();

  // The set is sorted, so rbegin is the largest index; for {0, 5} last is 5 and the loop ends once
  // the sixth frame is received.
  const int last = *indices.rbegin();
  int next = 0;  // the index of the next frame the decoder gives
  bool draining = false;
  while (next <= last) {
    const int received = avcodec_receive_frame(decoder.get(), frame.get());
    if (received == 0) {
      if (indices.count(next)) pictures.emplace(next, ToRgb(*frame));
      ++next;
      av_frame_unref(frame.get());
      continue;
    }
    if (received == AVERROR_EOF) break;
    if (received != AVERROR(EAGAIN)) CheckAv(received, path, "decoding");
    // Once the null packet has been sent, EAGAIN means no more frames will come, so reading again
    // would be pointless.
    if (draining) break;
    const int read = av_read_frame(media.input.get(), packet.get());
    // At end of file, sending a null packet makes the decoder give up the frames it still holds.
    if (read == AVERROR_EOF) {
      draining = true;
      CheckAv(avcodec_send_packet(decoder.get(), nullptr), path, "draining the decoder");
      continue;
    }
    CheckAv(read, path, "reading");
    if (packet->stream_index == stream) {
      CheckAv(avcodec_send_packet(decoder.get(), packet.get()), path, "decoding");
    }
    av_packet_unref(packet.get());
  }
  // For example, a file that yields 4 frames for indices {5} gives "has 4 frames, not 6".
  if (next <= last) {
    throw std::runtime_error(path + " has " + std::to_string(next) + " frames, not " +
                             std::to_string(last + 1));
  }
  return pictures;
}

}  // namespace korvex::testing
