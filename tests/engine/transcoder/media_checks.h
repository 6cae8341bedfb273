// What the transcoder tests need to judge a conversion: one call that runs it through
// TTranscoder, a summary of the file it wrote, and a full decode of that file.
//
//   const ConvertResult result = Convert(SamplePath(Sample::kAviMpeg4Mp3), output, "",
//                                        "f=avi<CRLF>vcodec=mpeg4<CRLF>acodec=libmp3lame");
//   ASSERT_TRUE(result.success) << result.error;
//   const MediaSummary summary = ReadSummary(output);  // container, codecs, sizes, rates
//   const DecodeReport decoded = DecodeAll(output);    // frames, samples, times, errors
//
// Conversions read and write files and load the media libraries' bindings: run them inside a
// korvex::testing::TempEnvironment, which points KORVEX_APPDATA at a folder of the test's own,
// and write the outputs below its Root().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

#include "engine/engine_types.h"
#include "engine/options/task_options.h"
#include "engine/transcoder/transcode_progress.h"
#include "engine/transcoder/transcoder_callouts.h"
#include "fixtures/decoded_media.h"
#include "fixtures/sample_media.h"
#include "support/temp_environment.h"

namespace korvex::engine::checks {

// A test with a folder of its own and the converter's libraries loaded.
class TranscoderTest : public korvex::testing::TempEnvironment {
 protected:
  void SetUp() override;
  std::string Output(const std::string& name) const { return Root() + "/" + name; }
};

// Brightness of a decoded pixel, 0 to 255.
inline int Brightness(fixtures::Rgb pixel) { return (pixel.r + pixel.g + pixel.b) / 3; }
// The first bright column of a row: on a sample's picture, the moving square's left edge.
inline int FirstBrightColumn(const fixtures::RgbPicture& picture, int row) {
  int column = 0;
  while (column < picture.width && Brightness(picture.At(column, row)) < 128) ++column;
  return column;
}

// Records every progress report; with it the transcoder hands the reports (status lines
// included) to the owner instead of logging them. Tests that need more (a stop request from a
// report, a hook) derive from it.
class ProgressRecorder : public TranscoderCallouts {
 public:
  bool HasProgressHandler() const override { return true; }
  void Progress(const TranscodeProgress& progress) override { reports.push_back(progress); }

  std::vector<TranscodeProgress> reports;  // in the order they came
};

struct ConvertResult {
  bool success = false;   // input and output accepted and Transcode() ended without an exception
  std::string error;      // why not: the transcoder's ErrorText() or the EngineException's text
  bool finished = false;  // Finished() after Transcode()
  std::vector<TranscodeProgress> reports;  // every progress report, the final one last

  // The report made after the loop, or nullptr when none came.
  const TranscodeProgress* FinalReport() const;
};

// Converts `input_path` into `output_path` with one TTranscoder: AddInput with a TInputOptions
// whose ExtOptions is `input_option_text`, AddOutput likewise with `output_option_text`
// ("key=value" lines separated by "<CRLF>" or line breaks), then Transcode(), CloseCodecs()
// and CloseFiles(). The media libraries' bindings are loaded first. `pipelined` false keeps the
// picture work on the task's own thread.
ConvertResult Convert(const std::string& input_path, const std::string& output_path,
                      const std::string& input_option_text, const std::string& output_option_text,
                      bool pipelined = true);
// The same with whole records.
ConvertResult Convert(const std::string& input_path, const std::string& output_path,
                      const TInputOptions& input, const TOutputOptions& output,
                      bool pipelined = true);

// A file's container and its first video and first audio stream, as libavformat reads them
// after avformat_find_stream_info.
struct MediaSummary {
  std::string container;    // demuxer short name ("avi", "mov,mp4,m4a,3gp,3g2,mj2", ...)
  std::string video_codec;  // avcodec_get_name of the stream's codec; "" without video
  int width = 0, height = 0;
  AVRational frame_rate{0, 1};  // the stream's real base frame rate (r_frame_rate)
  std::string audio_codec;      // "" without audio
  int sample_rate = 0, channels = 0;
  int audio_frame_size = 0;  // samples per coded audio frame; 0 when the codec has no fixed one
  int64_t duration_us = kNoTimestamp;  // the container's; kNoTimestamp when it reports none
};
// Throws std::runtime_error when the file does not open.
MediaSummary ReadSummary(const std::string& path);

// Every audio and video stream decoded from the first packet to the drained decoder. Counts
// and times describe the first stream of each kind; times are best-effort timestamps in
// microseconds on the file's own clock (not moved to start at 0).
struct DecodeReport {
  int video_frames = 0;
  int64_t first_video_us = kNoTimestamp, last_video_us = kNoTimestamp;
  int64_t audio_samples = 0;              // per channel
  int largest_audio_block = 0;            // samples of the longest decoded block: one coded frame
  int64_t first_audio_us = kNoTimestamp;  // the first decoded block's time
  int64_t last_audio_us = kNoTimestamp;   // the last decoded block's time
  // The first failure ("stream #1: decoding: Invalid data found when processing input"); empty
  // when the whole file decoded.
  std::string error;
};
DecodeReport DecodeAll(const std::string& path);

// The cues of a file's first subtitle stream as its packets hold them: times in microseconds
// and the coded payload as text (which holds the cue's words for the text formats). Packets
// without words (MP4's empty gap cues) are left out.
std::vector<fixtures::SubtitleCue> ReadSubtitleCues(const std::string& path);

}  // namespace korvex::engine::checks
