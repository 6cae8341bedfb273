// The transcoder's setup decisions on real sample files: which output streams exist, how crop
// bands and start times shape them, which codecs they get, and what is refused before the loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "engine/engine_exception.h"
#include "engine/library_loader.h"
#include "engine/library_objects.h"
#include "engine/options/task_options.h"
#include "engine/transcoder/transcoder.h"
#include "engine/transcoder/transcoder_callouts.h"
#include "fixtures/decoded_media.h"
#include "fixtures/sample_media.h"
#include "media_checks.h"
#include "support/temp_environment.h"

namespace korvex::engine {
namespace {

using checks::Brightness;
using checks::Convert;
using checks::ConvertResult;
using checks::DecodeAll;
using checks::DecodeReport;
using checks::MediaSummary;
using checks::ReadSummary;
using fixtures::Facts;
using fixtures::Sample;
using fixtures::SamplePath;
using ::testing::HasSubstr;

class TranscoderSetupTest : public checks::TranscoderTest {};

// The decoded pictures of every video stream of a file, in stream order.
std::vector<int> PicturesPerVideoStream(const std::string& path) {
  fixtures::OpenedMedia media = fixtures::OpenMedia(path);
  if (media.error < 0) throw std::runtime_error(path + " does not open");
  std::map<int, CodecContextPtr> decoders;
  std::map<int, int> pictures;
  for (unsigned i = 0; i < media.input->nb_streams; ++i) {
    const AVCodecParameters& codec = *media.input->streams[i]->codecpar;
    if (codec.codec_type != AVMEDIA_TYPE_VIDEO) continue;
    const AVCodec* decoder = avcodec_find_decoder(codec.codec_id);
    if (!decoder) throw std::runtime_error("no decoder for a video stream");
    CodecContextPtr context(avcodec_alloc_context3(decoder));
    if (!context) throw std::bad_alloc();
    if (avcodec_parameters_to_context(context.get(), &codec) < 0 ||
        avcodec_open2(context.get(), decoder, nullptr) < 0) {
      throw std::runtime_error("a video decoder does not open");
    }
    decoders.emplace(static_cast<int>(i), std::move(context));
    pictures[static_cast<int>(i)] = 0;
  }
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  if (!packet || !frame) throw std::bad_alloc();
  auto take = [&](int index, const AVPacket* sent) {
    AVCodecContext* context = decoders.at(index).get();
    if (avcodec_send_packet(context, sent) < 0) return;
    while (avcodec_receive_frame(context, frame.get()) >= 0) {
      ++pictures[index];
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(media.input.get(), packet.get()) >= 0) {
    if (decoders.contains(packet->stream_index)) take(packet->stream_index, packet.get());
    av_packet_unref(packet.get());
  }
  std::vector<int> counts;
  for (const auto& [index, context] : decoders) {
    take(index, nullptr);
    counts.push_back(pictures[index]);
  }
  return counts;
}

// Streams exist only for kinds some input carries: naming a video codec for an audio-only input
// must not create an empty video stream.
TEST_F(TranscoderSetupTest, AudioOnlyInputGivesAudioOnlyOutputDespiteVideoCodec) {
  const std::string output = Output("audio_only.avi");
  const ConvertResult result =
      Convert(SamplePath(Sample::kM4aAudioOnly), output, "", "vcodec=mpeg4<CRLF>acodec=mp2");
  ASSERT_TRUE(result.success) << result.error;

  const MediaSummary summary = ReadSummary(output);
  EXPECT_EQ(summary.video_codec, "");
  EXPECT_EQ(summary.audio_codec, "mp2");
  const DecodeReport decoded = DecodeAll(output);
  EXPECT_EQ(decoded.error, "");
  EXPECT_EQ(decoded.video_frames, 0);
  const fixtures::SampleFacts& facts = Facts(Sample::kM4aAudioOnly);
  EXPECT_NEAR(static_cast<double>(decoded.audio_samples),
              facts.sample_rate * (facts.duration_us / 1e6), facts.sample_rate * 0.05);
}

// Crop bands cut the picture without scaling it back: with no frame size given, 8 rows off the
// top and the bottom of 720x576 leave 720x560, and the picture moves up by the top band.
TEST_F(TranscoderSetupTest, CropBandsWithoutSizeShrinkTheFrame) {
  const std::string output = Output("cropped.avi");
  TOutputOptions record;
  record.VideoCodec = "mpeg4";
  record.AudioCodec = "mp2";
  record.CropTop = 8;
  record.CropBottom = 8;
  const ConvertResult result = Convert(SamplePath(Sample::kTsPal), output, {}, record);
  ASSERT_TRUE(result.success) << result.error;

  const MediaSummary summary = ReadSummary(output);
  EXPECT_EQ(summary.width, 720);
  EXPECT_EQ(summary.height, 560);

  // The square's top edge, found down the middle of the square in a row that it covers
  // whether or not the picture moved.
  const fixtures::SampleFacts& facts = Facts(Sample::kTsPal);
  const fixtures::RgbPicture picture = fixtures::DecodePicture(output, 0);
  const int probe_row = fixtures::SquareTop(facts) + fixtures::SquareSide(facts) / 2;
  const int square_left = checks::FirstBrightColumn(picture, probe_row);
  ASSERT_LT(square_left, picture.width) << "no square in row " << probe_row;
  const int column = square_left + fixtures::SquareSide(facts) / 2;
  int square_top = probe_row;
  while (square_top > picture.height / 2 && Brightness(picture.At(column, square_top - 1)) >= 128)
    --square_top;
  EXPECT_NEAR(square_top, fixtures::SquareTop(facts) - 8, 1);
}

// An unknown forced demuxer is refused by name before anything is opened, whether it comes
// from the record's field or from the option text.
TEST_F(TranscoderSetupTest, UnknownForcedInputFormatIsRefusedByName) {
  TInputOptions by_field;
  by_field.ForceFormat = "nosuchfmt";
  TInputOptions by_text;
  by_text.ExtOptions = "f=nosuchfmt";
  for (const TInputOptions* record : {&by_field, &by_text}) {
    TTranscoder task;
    EXPECT_FALSE(task.AddInput(SamplePath(Sample::kAviMpeg4Mp3), record));
    EXPECT_EQ(task.ErrorText(), "Unknown input format: \"nosuchfmt\"");
    EXPECT_EQ(task.InputCount(), 0);
  }
}

// Call-outs that want the decoded pictures.
class PictureConsumer : public TranscoderCallouts {
 public:
  PictureConsumer(bool hook, bool preview) : hook_(hook), preview_(preview) {}
  bool HookPresent() const override { return hook_; }
  bool PreviewOn() const override { return preview_; }

 private:
  bool hook_, preview_;
};

// A copied video stream is never decoded, so the transcoder refuses it while a hook or a
// preview waits for pictures; without either the same copy goes through untouched.
TEST_F(TranscoderSetupTest, CopiedVideoIsRefusedWhilePicturesAreWanted) {
  struct Case {
    bool hook, preview;
    std::string refusal;  // empty: the copy converts
  };
  const Case cases[] = {
      {true, false, "-vcodec copy and CustomHook are incompatible (frames are not decoded)"},
      {false, true, "-vcodec copy and PostHooks are incompatible (frames are not decoded)"},
      {false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    const std::string output = Output("copied.avi");
    PictureConsumer callouts(c.hook, c.preview);
    TTranscoder task;
    task.SetCallouts(&callouts);
    TOutputOptions record;
    record.ExtOptions = "vcodec=copy<CRLF>acodec=mp2";
    ASSERT_TRUE(task.AddInput(SamplePath(Sample::kAviMpeg4Mp3))) << task.ErrorText();
    ASSERT_TRUE(task.AddOutput(output, &record)) << task.ErrorText();
    std::string failure;
    try {
      task.Transcode();
    } catch (const EngineException& error) {
      failure = error.what();
    }
    task.CloseFiles();
    EXPECT_EQ(failure, c.refusal);
    if (c.refusal.empty()) {
      EXPECT_EQ(ReadSummary(output).video_codec, "mpeg4");
      EXPECT_EQ(DecodeAll(output).video_frames, Facts(Sample::kAviMpeg4Mp3).frame_count);
    }
  }
}

// A second video stream with no input stream of its own shares the last one: both output
// streams carry every picture of the single input video stream.
TEST_F(TranscoderSetupTest, SecondVideoStreamSharesTheOnlyInputVideo) {
  const std::string output = Output("two_videos.avi");
  const ConvertResult result = Convert(SamplePath(Sample::kAviMpeg4Mp3), output, "",
                                       "vcodec=mpeg4<CRLF>acodec=mp2<CRLF>newvideo");
  ASSERT_TRUE(result.success) << result.error;
  const int frames = Facts(Sample::kAviMpeg4Mp3).frame_count;
  EXPECT_THAT(PicturesPerVideoStream(output), ::testing::ElementsAre(frames, frames));
  EXPECT_GT(DecodeAll(output).audio_samples, 0);
}

// The input start time counts from the file's own start (the TS sample's first packet is
// timed 0.03 s), so 0.5 s seeks to 0.53 s; the timestamps move back by that much, so the output
// starts at 0 and holds the last 0.5 s, beginning with the picture shown at 0.52 s. The seek
// lands on the key frame before that picture although MPEG-TS seeks by byte position.
TEST_F(TranscoderSetupTest, InputStartTimeCountsFromTheFileStart) {
  const std::string output = Output("from_half_second.mkv");
  TInputOptions input;
  input.StartTime = 500000;
  TOutputOptions record;
  record.VideoCodec = "mpeg4";
  const ConvertResult result = Convert(SamplePath(Sample::kTsPal), output, input, record);
  ASSERT_TRUE(result.success) << result.error;

  const fixtures::SampleFacts& facts = Facts(Sample::kTsPal);
  const int64_t frame_us = 1000000 * facts.frame_rate_den / facts.frame_rate_num;
  const DecodeReport decoded = DecodeAll(output);
  EXPECT_EQ(decoded.error, "");
  EXPECT_NEAR(static_cast<double>(decoded.first_video_us), 0, frame_us);
  EXPECT_NEAR(decoded.video_frames, 13, 1);
  const MediaSummary summary = ReadSummary(output);
  EXPECT_NEAR(static_cast<double>(summary.duration_us), 500000, 2 * frame_us);

  // The square moves 4 pixels a frame: its left edge tells which source frame came first.
  const fixtures::RgbPicture first = fixtures::DecodePicture(output, 0);
  const int row = fixtures::SquareTop(facts) + fixtures::SquareSide(facts) / 2;
  const int left = checks::FirstBrightColumn(first, row);
  EXPECT_GE(left, fixtures::SquareLeft(facts, 12) - 2);
  EXPECT_LE(left, fixtures::SquareLeft(facts, 13) + 2);
}

// Two-pass encoding: pass 1 writes <prefix>-<output stream number>.log, pass 2 reads it back
// and fails, naming the file, when it is not there.
TEST_F(TranscoderSetupTest, TwoPassWritesTheLogInPassOneAndReadsItInPassTwo) {
  const std::string input = SamplePath(Sample::kAviMpeg4Mp3);
  const std::string prefix = Root() + "/log";
  const std::string codecs = "vcodec=mpeg4<CRLF>b=300000<CRLF>an=1<CRLF>passlogfile=";

  const ConvertResult first =
      Convert(input, Output("pass1.avi"), "", codecs + prefix + "<CRLF>pass=1");
  ASSERT_TRUE(first.success) << first.error;
  const std::string log = prefix + "-0.log";
  ASSERT_TRUE(std::filesystem::exists(log));
  EXPECT_GT(std::filesystem::file_size(log), 0u);

  const std::string second_output = Output("pass2.avi");
  const ConvertResult second = Convert(input, second_output, "", codecs + prefix + "<CRLF>pass=2");
  ASSERT_TRUE(second.success) << second.error;
  EXPECT_EQ(DecodeAll(second_output).video_frames, Facts(Sample::kAviMpeg4Mp3).frame_count);

  const std::string missing = Root() + "/missing";
  const ConvertResult unread =
      Convert(input, Output("pass2_unread.avi"), "", codecs + missing + "<CRLF>pass=2");
  EXPECT_FALSE(unread.success);
  EXPECT_THAT(unread.error,
              HasSubstr("Error reading log file \"" + missing + "-0.log\" for pass-2 encoding"));
}

// Codec names are checked against the encoders of the stream's kind, and the refusal keeps the
// library's wording with the name given.
TEST_F(TranscoderSetupTest, BadEncoderNamesAreRefusedWithTheName) {
  const std::pair<std::string, std::string> cases[] = {
      {"vcodec=nosuch", "Unknown encoder 'nosuch'"},
      {"acodec=nosuch", "Unknown encoder 'nosuch'"},
      {"vcodec=mp2", "Invalid encoder type 'mp2'"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    const ConvertResult result =
        Convert(SamplePath(Sample::kAviMpeg4Mp3), Output("refused.avi"), "", text);
    EXPECT_FALSE(result.success);
    EXPECT_THAT(result.error, HasSubstr(message));
  }
}

// "libfaac", the application's default audio encoder name, is gone from the libraries: it
// converts with the native AAC encoder.
TEST_F(TranscoderSetupTest, LibfaacConvertsWithTheNativeAacEncoder) {
  const std::string output = Output("libfaac.mp4");
  TOutputOptions record;
  record.VideoCodec = "mpeg4";
  record.AudioCodec = "libfaac";
  const ConvertResult result = Convert(SamplePath(Sample::kAviMpeg4Mp3), output, {}, record);
  ASSERT_TRUE(result.success) << result.error;

  EXPECT_EQ(ReadSummary(output).audio_codec, "aac");
  const DecodeReport decoded = DecodeAll(output);
  EXPECT_EQ(decoded.error, "");
  EXPECT_GT(decoded.audio_samples, 0);
}

// Joining: the second input goes on where the first ended, with the same encoders, so the one
// output holds both samples' pictures and sound one after the other. The output takes the
// frame and sample rates of the input opened last (29.97 fps, 48000 Hz); the AVI's sound runs
// past its pictures, and the MP4's sound must follow it without overlapping.
TEST_F(TranscoderSetupTest, JoinedInputsFollowEachOtherInOneOutput) {
  const std::string output = Output("joined.avi");
  TTranscoder task;
  TOutputOptions record;
  record.VideoCodec = "mpeg4";
  record.AudioCodec = "libmp3lame";
  record.JoinInputs = true;
  ASSERT_TRUE(task.AddInput(SamplePath(Sample::kAviMpeg4Mp3))) << task.ErrorText();
  ASSERT_TRUE(task.AddInput(SamplePath(Sample::kMp4H264Aac))) << task.ErrorText();
  ASSERT_TRUE(task.AddOutput(output, &record)) << task.ErrorText();
  ASSERT_NO_THROW(task.Transcode());
  EXPECT_TRUE(task.Finished());
  task.CloseFiles();

  const double seconds =
      (Facts(Sample::kAviMpeg4Mp3).duration_us + Facts(Sample::kMp4H264Aac).duration_us) * 1e-6;
  const MediaSummary summary = ReadSummary(output);
  EXPECT_EQ(av_cmp_q(summary.frame_rate, AVRational{30000, 1001}), 0);
  EXPECT_EQ(summary.sample_rate, 48000);
  const DecodeReport decoded = DecodeAll(output);
  EXPECT_EQ(decoded.error, "");
  EXPECT_NEAR(decoded.video_frames, seconds * av_q2d(summary.frame_rate), 2);
  EXPECT_NEAR(static_cast<double>(decoded.audio_samples) / summary.sample_rate, seconds, 0.1);
}

}  // namespace
}  // namespace korvex::engine
