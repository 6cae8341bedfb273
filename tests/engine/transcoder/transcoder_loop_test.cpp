// The transcoding loop on real sample files: frame-rate changes, audio kept in step and scaled,
// recording and output start times, stop requests, damaged inputs and the progress reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "../options/captured_log.h"
#include "engine/engine_exception.h"
#include "engine/library_loader.h"
#include "engine/options/task_options.h"
#include "engine/transcoder/transcoder.h"
#include "fixtures/decoded_media.h"
#include "fixtures/sample_media.h"
#include "media_checks.h"
#include "support/temp_environment.h"

namespace korvex::engine {
namespace {

using checks::Convert;
using checks::ConvertResult;
using checks::DecodeAll;
using checks::DecodeReport;
using checks::MediaSummary;
using checks::ProgressRecorder;
using checks::ReadSummary;
using fixtures::Facts;
using fixtures::Sample;
using fixtures::SamplePath;

class TranscoderLoopTest : public checks::TranscoderTest {};

// The counts that the status line ends with, " dup=%d drop=%d"; false when it has none.
bool ReadDupDrop(const std::string& status_line, int& dup, int& drop) {
  const size_t at = status_line.find(" dup=");
  return at != std::string::npos &&
         std::sscanf(status_line.c_str() + at, " dup=%d drop=%d", &dup, &drop) == 2;
}

// 29.97 fps into a constant-rate muxer at 25 fps: about one frame in six is dropped, and the
// final status line counts the drops so that frames in + dups - drops = frames written.
TEST_F(TranscoderLoopTest, LowerFrameRateDropsFramesAndCountsThem) {
  const std::string output = Output("25fps.avi");
  const ConvertResult result = Convert(SamplePath(Sample::kMp4H264Aac), output, "",
                                       "vcodec=mpeg4<CRLF>acodec=mp2<CRLF>r=25");
  ASSERT_TRUE(result.success) << result.error;
  ASSERT_NE(result.FinalReport(), nullptr);
  const TranscodeProgress& last = *result.FinalReport();

  int dup = -1, drop = -1;
  ASSERT_TRUE(ReadDupDrop(last.StatusLine, dup, drop)) << last.StatusLine;
  const int frames_in = Facts(Sample::kMp4H264Aac).frame_count;
  EXPECT_NEAR(drop, frames_in / 6, 2);
  EXPECT_EQ(last.FrameNumber, frames_in + dup - drop);

  const MediaSummary summary = ReadSummary(output);
  EXPECT_EQ(av_cmp_q(summary.frame_rate, AVRational{25, 1}), 0);
  EXPECT_EQ(DecodeAll(output).video_frames, last.FrameNumber);
}

// Audio that starts 0.5 s after the video is preceded by 0.5 s of silence with the default
// audio sync method, so that a muxer without audio timestamps (AVI) keeps it in step.
TEST_F(TranscoderLoopTest, LateAudioIsPaddedWithSilence) {
  const std::string output = Output("late_audio.avi");
  const ConvertResult result =
      Convert(SamplePath(Sample::kMkvLateAudio), output, "", "vcodec=mpeg4<CRLF>acodec=pcm_s16le");
  ASSERT_TRUE(result.success) << result.error;

  const fixtures::DecodedAudio audio = fixtures::DecodeAudio(output);
  const fixtures::SampleFacts& facts = Facts(Sample::kMkvLateAudio);
  ASSERT_EQ(audio.sample_rate, facts.sample_rate);
  const auto at = [&](double seconds) { return static_cast<size_t>(seconds * audio.sample_rate); };
  for (const std::vector<double>& channel : audio.channels) {
    ASSERT_GT(channel.size(), at(1.0));
    const auto loudest = [&](size_t from, size_t to) {
      double peak = 0;
      for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(channel[i]));
      return peak;
    };
    EXPECT_EQ(loudest(0, at(0.45)), 0.0) << "sound before the audio's start";
    EXPECT_NEAR(loudest(at(0.55), at(0.65)), fixtures::kToneAmplitude, 0.01);
  }
  EXPECT_NEAR(static_cast<double>(audio.channels[0].size()),
              facts.sample_rate * (facts.duration_us / 1e6), facts.sample_rate * 0.05);
}

// The volume scales every 16-bit sample as (s * volume + 128) >> 8, clipped to the 16-bit
// range: exact on PCM in and out, with clipping at both ends when the tone outgrows the range.
TEST_F(TranscoderLoopTest, VolumeScalesEverySampleExactly) {
  const fixtures::DecodedAudio source = fixtures::DecodeAudio(SamplePath(Sample::kWavTone));
  for (const int volume : {128, 512, 1024}) {
    SCOPED_TRACE(volume);
    const std::string output = Output("volume.wav");
    const ConvertResult result = Convert(SamplePath(Sample::kWavTone), output, "",
                                         "acodec=pcm_s16le<CRLF>vol=" + std::to_string(volume));
    ASSERT_TRUE(result.success) << result.error;
    const fixtures::DecodedAudio scaled = fixtures::DecodeAudio(output);
    ASSERT_EQ(scaled.channels.size(), source.channels.size());
    int clipped_low = 0, clipped_high = 0;
    for (size_t c = 0; c < source.channels.size(); ++c) {
      ASSERT_EQ(scaled.channels[c].size(), source.channels[c].size());
      size_t mismatches = 0, first_mismatch = 0;
      for (size_t i = 0; i < source.channels[c].size(); ++i) {
        const int in = static_cast<int>(std::lround(source.channels[c][i] * 32768));
        const int expected = std::clamp((in * volume + 128) >> 8, -32768, 32767);
        const int out = static_cast<int>(std::lround(scaled.channels[c][i] * 32768));
        if (out != expected && mismatches++ == 0) first_mismatch = i;
        clipped_low += expected == -32768 && in * volume < -32768 * 256;
        clipped_high += expected == 32767 && in * volume > 32767 * 256;
      }
      EXPECT_EQ(mismatches, 0u) << "channel " << c << ", first at sample " << first_mismatch;
    }
    if (volume == 1024) {
      EXPECT_GT(clipped_low, 0);
      EXPECT_GT(clipped_high, 0);
    }
  }
}

// A recording time of 5 s on a 10 s input stops both streams at 5 s and becomes the task's
// total duration in the progress reports.
TEST_F(TranscoderLoopTest, RecordingTimeCutsTheOutput) {
  const std::string output = Output("five_seconds.avi");
  const ConvertResult result = Convert(SamplePath(Sample::kAvi720p), output, "",
                                       "vcodec=mpeg4<CRLF>acodec=mp2<CRLF>s=160x90<CRLF>t=5");
  ASSERT_TRUE(result.success) << result.error;
  EXPECT_TRUE(result.finished);
  ASSERT_NE(result.FinalReport(), nullptr);
  EXPECT_EQ(result.FinalReport()->TotalDuration, 5000000);

  const MediaSummary summary = ReadSummary(output);
  EXPECT_EQ(summary.width, 160);
  EXPECT_EQ(summary.height, 90);
  const DecodeReport decoded = DecodeAll(output);
  EXPECT_EQ(decoded.error, "");
  EXPECT_NEAR(decoded.video_frames, 5 * 25, 1);
  EXPECT_NEAR(static_cast<double>(decoded.audio_samples), 5.0 * summary.sample_rate,
              summary.sample_rate * 0.05);
}

// An output start time of 1 s on the 2 s sample decodes the first second without writing it:
// the output lasts about 1 s and opens on the source's frame 25.
TEST_F(TranscoderLoopTest, OutputStartTimeSkipsTheBeginning) {
  const std::string output = Output("from_one_second.avi");
  const ConvertResult result = Convert(SamplePath(Sample::kAviMpeg4Mp3), output, "",
                                       "vcodec=mpeg4<CRLF>acodec=mp2<CRLF>ss=1");
  ASSERT_TRUE(result.success) << result.error;

  const fixtures::SampleFacts& facts = Facts(Sample::kAviMpeg4Mp3);
  const DecodeReport decoded = DecodeAll(output);
  EXPECT_EQ(decoded.error, "");
  EXPECT_NEAR(decoded.video_frames, facts.frame_count - 25, 1);
  EXPECT_NEAR(static_cast<double>(ReadSummary(output).duration_us), 1000000, 100000);

  // The square moves 4 pixels a frame: its left edge tells the frame apart from its neighbours.
  const fixtures::RgbPicture first = fixtures::DecodePicture(output, 0);
  const int row = fixtures::SquareTop(facts) + fixtures::SquareSide(facts) / 2;
  const int left = checks::FirstBrightColumn(first, row);
  EXPECT_NEAR(left, fixtures::SquareLeft(facts, 25), 2);
}

// Asks the task to stop once a given frame is reached, from the frame call-out or from a
// progress report.
class StopAtFrame : public ProgressRecorder {
 public:
  StopAtFrame(TCustomTranscoder& task, bool from_progress, bool hook, int frame)
      : task_(task), from_progress_(from_progress), hook_(hook), frame_(frame) {}
  // A frame hook moves the pictures' pre-processing to a thread after the decoding one.
  bool HookPresent() const override { return hook_; }
  bool PreprocessVideoFrame(AVFrame&, int frame_number, int64_t) override {
    if (!from_progress_ && frame_number >= frame_) task_.RequestStop();
    return false;
  }
  void Progress(const TranscodeProgress& progress) override {
    ProgressRecorder::Progress(progress);
    if (from_progress_ && progress.FrameNumber >= frame_) task_.RequestStop();
  }

 private:
  TCustomTranscoder& task_;
  bool from_progress_;
  bool hook_;
  int frame_;
};

// A stop request ends the loop after the current packet without an error: the task is not
// finished, the final report still comes, and the trailer makes the short output playable.
TEST_F(TranscoderLoopTest, StopRequestEndsEarlyWithAPlayableOutput) {
  struct Case {
    const char* name;
    bool from_progress, hook;
  };
  for (const Case& c :
       {Case{"from the frame call-out", false, false}, Case{"from a progress report", true, false},
        Case{"from the frame hook on its own thread", false, true}}) {
    SCOPED_TRACE(c.name);
    const std::string output = Output("stopped.avi");
    TTranscoder task;
    StopAtFrame callouts(task, c.from_progress, c.hook, 10);
    task.SetCallouts(&callouts);
    task.SetProgressInterval(0);
    TOutputOptions record;
    record.ExtOptions = "vcodec=mpeg4<CRLF>acodec=mp2<CRLF>s=160x90";
    ASSERT_TRUE(task.AddInput(SamplePath(Sample::kAvi720p))) << task.ErrorText();
    ASSERT_TRUE(task.AddOutput(output, &record)) << task.ErrorText();
    ASSERT_NO_THROW(task.Transcode());
    EXPECT_TRUE(task.StopRequested());
    EXPECT_FALSE(task.Finished());
    task.CloseFiles();
    ASSERT_FALSE(callouts.reports.empty());
    EXPECT_TRUE(callouts.reports.back().Final);

    const DecodeReport decoded = DecodeAll(output);
    EXPECT_EQ(decoded.error, "");
    EXPECT_GT(decoded.video_frames, 0);
    EXPECT_LT(decoded.video_frames, 30);
  }
}

// A frame call-out that throws ends the task with its failure, whether the pictures are made on
// the task's thread, on one of their own, or decoded on one and hooked on another: the loop
// stops, no final report comes, and the failed task leaves no file.
class ThrowAtFrame : public ProgressRecorder {
 public:
  explicit ThrowAtFrame(bool hook) : hook_(hook) {}
  bool HookPresent() const override { return hook_; }
  bool PreprocessVideoFrame(AVFrame&, int frame_number, int64_t) override {
    if (frame_number == 10) throw EngineException("the hook gave up at frame 10");
    return false;
  }

 private:
  bool hook_;
};

// The ways the pictures of a task are made: on the task's thread, on one of their own, and
// with a frame hook on a thread after the decoding one.
struct PictureThreads {
  const char* name;
  bool pipelined, hook;
};
constexpr PictureThreads kPictureThreads[] = {
    {"single thread", false, false}, {"pipelined", true, false}, {"hook thread", true, true}};

TEST_F(TranscoderLoopTest, AThrowingFrameCallOutEndsTheTaskWithItsFailure) {
  for (const PictureThreads& threads : kPictureThreads) {
    SCOPED_TRACE(threads.name);
    const std::string output = Output(std::string("thrown_") + threads.name + ".avi");
    TTranscoder task;
    ThrowAtFrame callouts(threads.hook);
    task.SetCallouts(&callouts);
    task.SetPipelined(threads.pipelined);
    task.SetProgressInterval(0);
    TOutputOptions record;
    record.ExtOptions = "vcodec=mpeg4<CRLF>acodec=mp2<CRLF>s=160x90";
    ASSERT_TRUE(task.AddInput(SamplePath(Sample::kAvi720p))) << task.ErrorText();
    ASSERT_TRUE(task.AddOutput(output, &record)) << task.ErrorText();
    try {
      task.Transcode();
      ADD_FAILURE() << "the failure did not end the task";
    } catch (const EngineException& failure) {
      EXPECT_STREQ(failure.what(), "the hook gave up at frame 10");
    }
    EXPECT_FALSE(task.Finished());
    for (const TranscodeProgress& report : callouts.reports) {
      EXPECT_FALSE(report.Final);
      EXPECT_LT(report.FrameNumber, 10);
    }
    task.CloseCodecs();
    task.CloseFiles();
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

// Every encoded picture is previewed with the count of pictures decoded up to it and its time,
// the same whether the pictures are made on the task's thread, on one of their own, or decoded
// on one and hooked on another.
class PreviewRecorder : public ProgressRecorder {
 public:
  explicit PreviewRecorder(bool hook) : hook_(hook) {}
  bool HookPresent() const override { return hook_; }
  bool PreviewOn() const override { return true; }
  void PreviewFrame(const AVFrame&, int frame_number, int64_t pts_us) override {
    previews.emplace_back(frame_number, pts_us);
  }
  std::vector<std::pair<int, int64_t>> previews;

 private:
  bool hook_;
};

TEST_F(TranscoderLoopTest, PreviewsNumberTheirPicturesAsOnASingleThread) {
  std::vector<std::pair<int, int64_t>> previews[std::size(kPictureThreads)];
  for (size_t way = 0; way < std::size(kPictureThreads); ++way) {
    const PictureThreads& threads = kPictureThreads[way];
    TTranscoder task;
    PreviewRecorder callouts(threads.hook);
    task.SetCallouts(&callouts);
    task.SetPipelined(threads.pipelined);
    TOutputOptions record;
    record.ExtOptions = "vcodec=mpeg4<CRLF>bf=2<CRLF>acodec=mp2<CRLF>s=160x90";
    ASSERT_TRUE(task.AddInput(SamplePath(Sample::kAvi720p))) << task.ErrorText();
    ASSERT_TRUE(task.AddOutput(Output(std::string(threads.name) + ".avi"), &record))
        << task.ErrorText();
    ASSERT_NO_THROW(task.Transcode());
    task.CloseFiles();
    previews[way] = std::move(callouts.previews);
  }
  ASSERT_GT(previews[0].size(), 10u);
  for (size_t way = 1; way < std::size(kPictureThreads); ++way)
    EXPECT_EQ(previews[way], previews[0]) << kPictureThreads[way].name;
}

// A file cut in half ends with an error text or early, never with a crash, and what was
// converted up to there plays.
// Codecs with two threads each convert the whole file; a processor-time limit of one second
// ends the 1.4 s H.264 job with its failure, and like every failed conversion it leaves no
// partial file.
TEST_F(TranscoderLoopTest, ThreadsAndTimeLimit) {
  const std::string threaded = Output("threaded.avi");
  const ConvertResult result = Convert(SamplePath(Sample::kAviMpeg4Mp3), threaded, "threads=2",
                                       "vcodec=mpeg4<CRLF>acodec=mp2<CRLF>threads=2");
  ASSERT_TRUE(result.success) << result.error;
  EXPECT_EQ(DecodeAll(threaded).video_frames, 50);

  const std::string limited = Output("limited.mp4");
  const ConvertResult cut = Convert(SamplePath(Sample::kAvi720p), limited, "",
                                    "vcodec=libx264<CRLF>acodec=aac<CRLF>timelimit=1");
  EXPECT_FALSE(cut.success);
  EXPECT_EQ(cut.error, "CPU time limit of 1 seconds exceeded");
  EXPECT_FALSE(std::filesystem::exists(limited));
  for (const auto& entry : std::filesystem::directory_iterator(Root()))
    EXPECT_FALSE(entry.path().string().ends_with(".part")) << entry.path();
}

TEST_F(TranscoderLoopTest, TruncatedInputLeavesAPlayableOutput) {
  const std::string output = Output("from_truncated.avi");
  const CapturedLog log;
  const ConvertResult result =
      Convert(SamplePath(Sample::kTruncatedAvi), output, "", "vcodec=mpeg4<CRLF>acodec=mp2");
  // All that the file holds was converted: the run finishes and says where the file breaks off.
  EXPECT_TRUE(result.success) << result.error;
  EXPECT_TRUE(result.finished);
  EXPECT_TRUE(log.ContainsText(SamplePath(Sample::kTruncatedAvi) + ": the file breaks off at "));

  const DecodeReport decoded = DecodeAll(output);
  EXPECT_EQ(decoded.error, "");
  EXPECT_GT(decoded.video_frames, 0);
  EXPECT_LT(decoded.video_frames, Facts(Sample::kAviMpeg4Mp3).frame_count);
}

// Progress is reported only once the first video frame was encoded, then for the input being
// read; one final report (file -1) closes the run, with the frames the output holds.
TEST_F(TranscoderLoopTest, ProgressStartsWithTheFirstFrameAndEndsWithOneFinalReport) {
  const std::string output = Output("progress.avi");
  TTranscoder task;
  ProgressRecorder callouts;
  task.SetCallouts(&callouts);
  // Every packet may report: the H.264 decoder's delay and the audio packets read before the
  // first picture would otherwise give reports without a frame.
  task.SetProgressInterval(0);
  TOutputOptions record;
  record.ExtOptions = "vcodec=mpeg4<CRLF>acodec=mp2";
  ASSERT_TRUE(task.AddInput(SamplePath(Sample::kMp4H264Aac))) << task.ErrorText();
  ASSERT_TRUE(task.AddOutput(output, &record)) << task.ErrorText();
  ASSERT_NO_THROW(task.Transcode());
  task.CloseFiles();

  const std::vector<TranscodeProgress>& reports = callouts.reports;
  ASSERT_GE(reports.size(), 2u);
  for (size_t i = 0; i + 1 < reports.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(reports[i].Final);
    EXPECT_EQ(reports[i].FileIndex, 0);
    EXPECT_GE(reports[i].FrameNumber, 1);
  }
  const TranscodeProgress& last = reports.back();
  EXPECT_TRUE(last.Final);
  EXPECT_EQ(last.FileIndex, -1);
  EXPECT_EQ(last.FrameNumber, DecodeAll(output).video_frames);
  EXPECT_THAT(last.StatusLine, ::testing::StartsWith("frame="));
}

struct SubtitleCase {
  const char* name;
  const char* output_file;
  const char* input_text;
  const char* output_text;
  std::vector<fixtures::SubtitleCue> cues;  // expected; the text only has to be found in them
};

void PrintTo(const SubtitleCase& subtitle_case, std::ostream* out) { *out << subtitle_case.name; }

// The sample's SubRip cues (0.2-0.8 s and 1.0-1.6 s) re-encoded into the output's subtitle
// format with their times, or left out where the muxer has no subtitle format.
const SubtitleCase kSubtitleCases[] = {
    {"MatroskaAss",
     "out.mkv",
     "",
     "vcodec=mpeg4",
     {{200000, 800000, "First line"}, {1000000, 1600000, "Second line"}}},
    {"Mp4MovText",
     "out.mp4",
     "",
     "vcodec=mpeg4<CRLF>scodec=mov_text",
     {{200000, 800000, "First line"}, {1000000, 1600000, "Second line"}}},
    // A cue under way at the trim point is shown from the output's start for what is left.
    {"TrimmedInput",
     "out.mkv",
     "ss=0.5",
     "vcodec=mpeg4",
     {{0, 300000, "First line"}, {500000, 1100000, "Second line"}}},
    {"AviHasNone", "out.avi", "", "vcodec=mpeg4", {}},
};

class TranscoderSubtitleTest : public checks::TranscoderTest,
                               public ::testing::WithParamInterface<SubtitleCase> {};

TEST_P(TranscoderSubtitleTest, CuesKeepTheirTimesAndWords) {
  const SubtitleCase& subtitle_case = GetParam();
  const std::string output = Output(subtitle_case.output_file);
  const ConvertResult result = Convert(SamplePath(Sample::kMkvSubtitles), output,
                                       subtitle_case.input_text, subtitle_case.output_text);
  ASSERT_TRUE(result.success) << result.error;
  const std::vector<fixtures::SubtitleCue> cues = checks::ReadSubtitleCues(output);
  ASSERT_EQ(cues.size(), subtitle_case.cues.size());
  for (size_t i = 0; i < cues.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cues[i].start_us, subtitle_case.cues[i].start_us);
    EXPECT_EQ(cues[i].end_us, subtitle_case.cues[i].end_us);
    EXPECT_NE(cues[i].text.find(subtitle_case.cues[i].text), std::string::npos) << cues[i].text;
  }
}

INSTANTIATE_TEST_SUITE_P(Subtitles, TranscoderSubtitleTest, ::testing::ValuesIn(kSubtitleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvex::engine
