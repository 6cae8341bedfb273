// Deinterlacing of the decoded pictures: the filter unit on a stream of pictures that change
// format and size, and conversions of a combed input with and without the "deinterlace" setting.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "engine/engine_logger.h"
#include "engine/library_objects.h"
#include "engine/options/captured_log.h"
#include "engine/options/task_options.h"
#include "engine/transcoder/frame_deinterlacer.h"
#include "engine/transcoder/transcoder.h"
#include "fixtures/av_error.h"
#include "fixtures/decoded_media.h"
#include "fixtures/encoded_stream.h"
#include "fixtures/ffmpeg_ptr.h"
#include "media_checks.h"

namespace korvex::engine {
namespace {

using Outcome = FrameDeinterlacer::Outcome;

// Combed pictures, as when the two fields of an interlaced frame were taken at different
// moments: even rows at the picture's own level, odd rows kStep brighter (8-bit luma values).
// The levels of two pictures are far enough apart to tell which picture a result came from.
constexpr int kStep = 18;
int Level(int index) { return 16 + 20 * index; }

int Depth(AVPixelFormat format) { return av_pix_fmt_desc_get(format)->comp[0].depth; }

// Every sample of the row: the 8-bit value scaled to the format's depth.
void FillRow(AVFrame& frame, int plane, int row, int value) {
  uint8_t* line = frame.data[plane] + row * frame.linesize[plane];
  const int depth = Depth(static_cast<AVPixelFormat>(frame.format));
  if (depth <= 8) {
    std::memset(line, value, static_cast<size_t>(frame.linesize[plane]));
    return;
  }
  auto* words = reinterpret_cast<uint16_t*>(line);
  for (int i = 0; i < frame.linesize[plane] / 2; ++i)
    words[i] = static_cast<uint16_t>(value << (depth - 8));
}

// Picture `index`: combed in its first plane, the other planes at mid level; timed `index`.
FramePtr CombedPicture(AVPixelFormat format, int width, int height, int index) {
  FramePtr frame(av_frame_alloc());
  if (!frame) return frame;
  frame->format = format;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  const int chroma_shift = av_pix_fmt_desc_get(format)->log2_chroma_h;
  for (int plane = 0; plane < av_pix_fmt_count_planes(format); ++plane) {
    const int rows = plane == 0 ? height : (height + (1 << chroma_shift) - 1) >> chroma_shift;
    for (int row = 0; row < rows; ++row)
      FillRow(*frame, plane, row, plane == 0 ? Level(index) + row % 2 * kStep : 128);
  }
  frame->pts = index;
  return frame;
}

struct LumaRows {
  double comb = 0;   // mean difference between vertically neighbouring samples
  double level = 0;  // mean sample
};

// The first plane, in 8-bit values.
LumaRows MeasureLuma(const AVFrame& frame) {
  const int shift = Depth(static_cast<AVPixelFormat>(frame.format)) - 8;
  const auto at = [&](int x, int y) {
    const uint8_t* line = frame.data[0] + y * frame.linesize[0];
    return shift > 0 ? reinterpret_cast<const uint16_t*>(line)[x] >> shift : line[x];
  };
  double comb = 0, level = 0;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      level += at(x, y);
      if (y + 1 < frame.height) comb += std::abs(at(x, y + 1) - at(x, y));
    }
  }
  return {comb / (frame.width * (frame.height - 1)), level / (frame.width * frame.height)};
}

double RgbComb(const fixtures::RgbPicture& picture) {
  double comb = 0;
  for (int y = 0; y + 1 < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x)
      comb +=
          std::abs(checks::Brightness(picture.At(x, y + 1)) - checks::Brightness(picture.At(x, y)));
  }
  return comb / (picture.width * (picture.height - 1));
}

// A result comes from its own picture: its level lies within that picture's two field levels.
void ExpectFromPicture(const LumaRows& rows, int index) {
  EXPECT_GE(rows.level, Level(index) - 0.5);
  EXPECT_LE(rows.level, Level(index) + kStep + 0.5);
}

struct Picture {
  AVPixelFormat format;
  int width, height;
  bool deinterlaced;  // the filter takes the format
};

void PrintTo(const Picture& picture, std::ostream* out) {
  *out << av_get_pix_fmt_name(picture.format) << " " << picture.width << "x" << picture.height;
}

// The pictures of one stream, in order: the graph follows every change of size or format, a
// picture the filter cannot take (in its format, or under 32 lines) stays as it is, and the
// next one it can take is deinterlaced.
const Picture kStream[] = {
    {AV_PIX_FMT_YUV420P, 64, 32, true},      {AV_PIX_FMT_YUV420P, 64, 32, true},
    {AV_PIX_FMT_YUV420P, 96, 48, true},      {AV_PIX_FMT_YUV420P, 96, 24, false},
    {AV_PIX_FMT_YUV422P, 96, 48, true},      {AV_PIX_FMT_GRAY8, 96, 48, true},
    {AV_PIX_FMT_RGB24, 96, 48, false},       {AV_PIX_FMT_NV12, 96, 48, false},
    {AV_PIX_FMT_YUV420P10LE, 96, 48, false}, {AV_PIX_FMT_YUV420P10LE, 96, 48, false},
    {AV_PIX_FMT_YUV420P, 64, 32, true},
};

TEST(FrameDeinterlacerTest, EachPictureComesBackAtOnceDeinterlacedOrUnchanged) {
  FrameDeinterlacer deinterlacer;
  for (int i = 0; i < static_cast<int>(std::size(kStream)); ++i) {
    const Picture& picture = kStream[i];
    SCOPED_TRACE(::testing::PrintToString(picture) + ", picture " + std::to_string(i));
    FramePtr frame = CombedPicture(picture.format, picture.width, picture.height, i);
    ASSERT_TRUE(frame);
    frame->sample_aspect_ratio = AVRational{16, 15};
    frame->pkt_duration = 1;
    const std::vector<uint8_t> before(frame->data[0],
                                      frame->data[0] + frame->linesize[0] * picture.height);

    EXPECT_EQ(deinterlacer.Deinterlace(*frame),
              picture.deinterlaced ? Outcome::kDeinterlaced : Outcome::kFailed);
    EXPECT_EQ(frame->format, picture.format);
    EXPECT_EQ(frame->width, picture.width);
    EXPECT_EQ(frame->height, picture.height);
    EXPECT_EQ(frame->pts, i);
    EXPECT_EQ(frame->pkt_duration, 1);
    EXPECT_EQ(av_cmp_q(frame->sample_aspect_ratio, AVRational{16, 15}), 0);
    if (picture.deinterlaced) {
      const LumaRows rows = MeasureLuma(*frame);
      EXPECT_LT(rows.comb, kStep / 4.0);
      ExpectFromPicture(rows, i);
    } else {
      EXPECT_EQ(std::vector<uint8_t>(frame->data[0],
                                     frame->data[0] + frame->linesize[0] * picture.height),
                before);
    }
  }
}

constexpr int kFrames = 8;
constexpr int kWidth = 64, kHeight = 48;

// kFrames combed pictures in `format`, coded with FFV1 (lossless: the comb stays exact) into
// Matroska at 25 fps.
void WriteCombedVideo(const std::string& path, AVPixelFormat format) {
  const std::string name = "combed video";
  AVFormatContext* allocated = nullptr;
  fixtures::CheckAv(avformat_alloc_output_context2(&allocated, nullptr, "matroska", path.c_str()),
                    name, "choosing the muxer");
  fixtures::OutputContextPtr muxer(allocated);
  CodecContextPtr encoder(avcodec_alloc_context3(avcodec_find_encoder(AV_CODEC_ID_FFV1)));
  if (!encoder) fixtures::Fail(name, "no FFV1 encoder");
  encoder->width = kWidth;
  encoder->height = kHeight;
  encoder->pix_fmt = format;
  encoder->time_base = AVRational{1, 25};
  encoder->framerate = AVRational{25, 1};
  encoder->thread_count = 1;
  fixtures::Dictionary options;
  fixtures::EncodedStream video(muxer.get(), std::move(encoder), options, name);
  fixtures::CheckAv(avio_open(&muxer->pb, path.c_str(), AVIO_FLAG_WRITE), name, "creating");
  fixtures::CheckAv(avformat_write_header(muxer.get(), nullptr), name, "writing the header");
  for (int i = 0; i < kFrames; ++i) {
    const FramePtr picture = CombedPicture(format, kWidth, kHeight, i);
    if (!picture) fixtures::Fail(name, "out of memory");
    video.Write(picture.get());
  }
  video.Write(nullptr);
  fixtures::CheckAv(av_write_trailer(muxer.get()), name, "writing the trailer");
}

// Measures every picture as pre-processing hands it on.
class PictureRecorder : public checks::ProgressRecorder {
 public:
  struct Seen {
    int64_t pts_us;  // the input stream's time
    int64_t pts;     // the frame's own, in the Matroska stream's milliseconds
    LumaRows rows;
  };

  bool PreprocessVideoFrame(AVFrame& frame, int, int64_t pts_us) override {
    pictures.push_back({pts_us, frame.pts, MeasureLuma(frame)});
    return false;
  }

  std::vector<Seen> pictures;
};

struct ConversionCase {
  const char* name;
  AVPixelFormat input_format;
  const char* output_text;
  bool deinterlaced;    // the pictures leave pre-processing without their comb
  bool failure_logged;  // "Deinterlacing failed." for pictures the filter cannot take
};

void PrintTo(const ConversionCase& conversion, std::ostream* out) { *out << conversion.name; }

const ConversionCase kConversions[] = {
    {"Off", AV_PIX_FMT_YUV420P, "vcodec=ffv1", false, false},
    {"On", AV_PIX_FMT_YUV420P, "vcodec=ffv1<CRLF>deinterlace=1", true, false},
    {"OnTenBitPictures", AV_PIX_FMT_YUV420P10LE, "vcodec=ffv1<CRLF>deinterlace=1", false, true},
};

class DeinterlaceConversionTest : public checks::TranscoderTest,
                                  public ::testing::WithParamInterface<ConversionCase> {};

// Every picture is handed on as soon as it is decoded, in order, with its own time and its own
// picture, deinterlaced when the setting is on and the filter takes the format; the output
// keeps the input's frames and time span and holds the pictures as they were handed on.
TEST_P(DeinterlaceConversionTest, KeepsEveryFrameAndItsTime) {
  const ConversionCase& conversion = GetParam();
  const std::string input = Output("combed.mkv");
  WriteCombedVideo(input, conversion.input_format);
  const std::string output = Output("converted.mkv");

  CapturedLog log;
  PictureRecorder recorder;
  TTranscoder task;
  task.SetCallouts(&recorder);
  TOutputOptions record;
  record.ExtOptions = conversion.output_text;
  ASSERT_TRUE(task.AddInput(input)) << task.ErrorText();
  ASSERT_TRUE(task.AddOutput(output, &record)) << task.ErrorText();
  ASSERT_NO_THROW(task.Transcode());
  EXPECT_TRUE(task.Finished());
  task.CloseCodecs();
  task.CloseFiles();
  EXPECT_EQ(log.Contains(llError, "Deinterlacing failed."), conversion.failure_logged);
  EXPECT_FALSE(log.Contains(llError, "hook buf malloc error."));

  ASSERT_EQ(recorder.pictures.size(), static_cast<size_t>(kFrames));
  for (int i = 0; i < kFrames; ++i) {
    SCOPED_TRACE("picture " + std::to_string(i));
    const PictureRecorder::Seen& seen = recorder.pictures[static_cast<size_t>(i)];
    EXPECT_EQ(seen.pts_us, i * 40000);
    EXPECT_EQ(seen.pts, i * 40);
    ExpectFromPicture(seen.rows, i);
    if (conversion.deinterlaced)
      EXPECT_LT(seen.rows.comb, kStep / 4.0);
    else
      EXPECT_NEAR(seen.rows.comb, kStep, 0.01);
  }

  const checks::DecodeReport source = checks::DecodeAll(input);
  const checks::DecodeReport converted = checks::DecodeAll(output);
  EXPECT_EQ(converted.error, "");
  EXPECT_EQ(converted.video_frames, kFrames);
  EXPECT_EQ(converted.first_video_us, source.first_video_us);
  EXPECT_EQ(converted.last_video_us, source.last_video_us);
  // In RGB the comb's luma step grows by 255/219.
  const double comb = RgbComb(fixtures::DecodePicture(output, kFrames / 2));
  if (conversion.deinterlaced)
    EXPECT_LT(comb, kStep / 4.0);
  else
    EXPECT_GT(comb, kStep * 0.9);
}

INSTANTIATE_TEST_SUITE_P(Deinterlace, DeinterlaceConversionTest, ::testing::ValuesIn(kConversions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvex::engine
