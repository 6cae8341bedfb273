// A video stream whose pictures change size part of the way through, met by a filter graph that
// was configured for the first size.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/library_objects.h"
#include "media_checks.h"

namespace korvex::engine {
namespace {

using ::testing::HasSubstr;

// Appends `count` grey MPEG-4 pictures of the size to an elementary stream file. Each run of
// pictures starts with its own stream header, so a decoder follows the change of size.
void AppendPictures(std::ofstream& out, int width, int height, int count) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  CodecContextPtr encoder(avcodec_alloc_context3(codec));
  FramePtr frame(av_frame_alloc());
  PacketPtr packet(av_packet_alloc());
  if (!encoder || !frame || !packet) throw std::bad_alloc();
  encoder->width = width;
  encoder->height = height;
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  encoder->time_base = {1, 25};
  frame->width = width;
  frame->height = height;
  frame->format = AV_PIX_FMT_YUV420P;
  if (avcodec_open2(encoder.get(), codec, nullptr) < 0 || av_frame_get_buffer(frame.get(), 0) < 0)
    throw std::runtime_error("the MPEG-4 encoder does not open");
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? height : height / 2;
    for (int row = 0; row < rows; ++row)
      std::fill_n(frame->data[plane] + row * frame->linesize[plane], frame->linesize[plane], 128);
  }
  const auto drain = [&] {
    while (avcodec_receive_packet(encoder.get(), packet.get()) >= 0) {
      out.write(reinterpret_cast<const char*>(packet->data), packet->size);
      av_packet_unref(packet.get());
    }
  };
  for (int i = 0; i < count; ++i) {
    frame->pts = i;
    if (avcodec_send_frame(encoder.get(), frame.get()) < 0)
      throw std::runtime_error("encoding a picture failed");
    drain();
  }
  avcodec_send_frame(encoder.get(), nullptr);
  drain();
}

class ChangingPictureSizeTest : public checks::TranscoderTest {};

// The graph's filters would write the larger pictures past buffers made for the smaller
// ones: the task ends with the change named instead.
TEST_F(ChangingPictureSizeTest, AFilteredStreamEndsWithTheChangeNamed) {
  const std::string input = Output("growing.m4v");
  {
    std::ofstream out(input, std::ios::binary);
    AppendPictures(out, 32, 24, 5);
    AppendPictures(out, 96, 72, 5);
  }
  const checks::ConvertResult result =
      checks::Convert(input, Output("growing.avi"), "", "f=avi<CRLF>vcodec=mpeg4<CRLF>vf=hflip");
  EXPECT_FALSE(result.success);
  EXPECT_THAT(result.error, HasSubstr("frame size changed to 96x72, yuv420p"));
}

}  // namespace
}  // namespace korvex::engine
