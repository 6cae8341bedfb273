/*
 * Gathers the text the file information dialog shows. ReadFileInformation loads the libraries,
 * adds one task for the file and opens the file in the converter's probe. File-wide values come
 * from that probe, while ReadVideo and ReadAudio take stream values from the task's probe when
 * there is one. Values the file does not give become "Unknown".
 */
#include "workflow/file_information.h"

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "platform/text.h"

namespace korvex::workflow {

namespace {

constexpr const char* kUnknown = "Unknown";

// The first `count` characters of a UTF-8 text: a lead byte with the continuation bytes that
// follow it is one character, so no character is cut in two.
std::string Utf8Left(const std::string& text, size_t count) {
  // Example: for "héllo" and count 2, 'h' ends at 1; then 'é' takes its lead byte and one
  // continuation byte and ends at 3, giving "hé".
  size_t end = 0;
  for (size_t taken = 0; taken < count && end < text.size(); ++taken) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

// Zero reads "Unknown" too, not "0".
std::string NumberOrUnknown(int64_t value) { return value > 0 ? std::to_string(value) : kUnknown; }

std::string ResolutionText(const engine::TVideoStreamInfo& video) {
  if (video.Width <= 0 || video.Height <= 0) return kUnknown;
  std::string text = std::to_string(video.Width) + "x" + std::to_string(video.Height);
  // Only the widths are compared, so the shown size appears when DisplayWidth is set and differs
  // from Width.
  if (video.DisplayWidth > 0 && video.DisplayWidth != video.Width) {
    text += " (shown " + std::to_string(video.DisplayWidth) + "x" +
            std::to_string(video.DisplayHeight) + ")";
  }
  return text;
}

std::string TotalFramesText(int64_t duration_us, int numerator, int denominator) {
  if (duration_us <= 0 || numerator <= 0 || denominator <= 0) return kUnknown;
  // Example: 10 s (10,000,000 us) at 30000/1001 gives 299.7, which is rounded to 300.
  const double frames = static_cast<double>(duration_us) * numerator / denominator / 1e6;
  return std::to_string(std::llround(frames));
}

void ReadVideo(engine::TMediaProbe& streams, int index, int64_t file_duration,
               FileInformation& shown) {
  engine::TVideoStreamInfo video;
  streams.GetVideoStreamInfo(index, video);
  shown.has_video = true;
  shown.resolution = ResolutionText(video);
  shown.video_bit_rate = NumberOrUnknown(video.BitRate);
  shown.frame_rate = FrameRateText(video.FrameRateNum, video.FrameRateDen);
  // FrameRateText returns empty for an unknown rate, and the dialog shows "Unknown" instead.
  if (shown.frame_rate.empty()) shown.frame_rate = kUnknown;
  // The stream's own duration is preferred; the file's duration is used when the stream gives
  // none.
  shown.total_frames = TotalFramesText(video.Duration > 0 ? video.Duration : file_duration,
                                       video.FrameRateNum, video.FrameRateDen);
}

void ReadAudio(engine::TMediaProbe& streams, int index, FileInformation& shown) {
  engine::TAudioStreamInfo audio;
  streams.GetAudioStreamInfo(index, audio);
  shown.has_audio = true;
  // This reads shown.details, so the description must be filled in before this is called.
  shown.audio_codec = AudioCodecName(shown.details, index);
  if (shown.audio_codec.empty()) shown.audio_codec = kUnknown;
  shown.audio_bit_rate = NumberOrUnknown(audio.BitRate);
  shown.sample_rate = NumberOrUnknown(audio.SampleRate);
  shown.channels = NumberOrUnknown(audio.Channels);
}

}  // namespace

std::string ShortenedSourceName(const std::string& path) {
  // A path of exactly 45 characters stays whole; one of 46 becomes its first 40 characters, "..",
  // the extension and two blanks.
  if (platform::Utf8Length(path) <= kLongestWholeSourceName) return path;
  const std::string extension = std::filesystem::path(path).extension().string();
  return Utf8Left(path, kShortenedSourceHead) + ".." + extension + "  ";
}

std::string DurationText(int64_t microseconds) {
  if (microseconds < 0) return kUnknown;
  char text[48];
  // %.3 on an integer pads to three digits: 83500000 us gives "83.500 Second", 5000 us gives
  // "0.005 Second", and zero gives "0.000 Second".
  std::snprintf(text, sizeof text, "%" PRId64 ".%.3" PRId64 " Second", microseconds / 1000000,
                microseconds / 1000 % 1000);
  return text;
}

std::string FrameRateText(int numerator, int denominator) {
  if (numerator <= 0 || denominator <= 0) return "";
  // Example: 50/2 gives "25"; 30000/1001 is not whole and gives "29.97 (30000/1001)".
  if (numerator % denominator == 0) return std::to_string(numerator / denominator);
  char text[64];
  std::snprintf(text, sizeof text, "%.2f (%d/%d)", static_cast<double>(numerator) / denominator,
                numerator, denominator);
  return text;
}

std::string AudioCodecName(const std::string& info_text, int stream) {
  const std::string line_start = "Stream #" + std::to_string(stream);
  size_t line = 0;
  while (line < info_text.size()) {
    size_t line_end = info_text.find('\n', line);
    if (line_end == std::string::npos) line_end = info_text.size();
    const std::string_view text(info_text.data() + line, line_end - line);
    // "Stream #1" must not match "Stream #12": the index ends at a non-digit.
    if (text.starts_with(line_start) && text.size() > line_start.size() &&
        !std::isdigit(static_cast<unsigned char>(text[line_start.size()]))) {
      constexpr std::string_view kAudio = ": Audio: ";
      const size_t audio = text.find(kAudio);
      // The first line for the stream decides: if it has no ": Audio: " part, the result is empty
      // even when a later line would match.
      if (audio == std::string_view::npos) return "";
      const std::string_view codec = text.substr(audio + kAudio.size());
      // Example: "Stream #1: Audio: mp3, 44100 Hz" gives "mp3"; with no comma, the rest of the
      // line is taken.
      return std::string(codec.substr(0, codec.find(',')));
    }
    // After the last line, line_end + 1 is past the size and the loop ends.
    line = line_end + 1;
  }
  return "";
}

FileInformation ReadFileInformation(engine::TCustomMediaConverter& converter,
                                    const std::string& path, const std::string& library_folder) {
  FileInformation shown;
  shown.source = path;
  shown.shown_name = ShortenedSourceName(path);
  // Without the libraries nothing can be probed, so the record returned holds only the names and
  // the converter's message.
  if (!converter.LoadAVLib(library_folder)) {
    shown.error = converter.LastErrMsg();
    return shown;
  }
  // Earlier tasks are cleared first, so the converter holds only this file's task.
  converter.ClearTasks();
  engine::TInputOptions input;
  input.FileName = path;
  const int task = converter.AddTask(path, &input);
  engine::TMediaProbe& probe = converter.AVProbe();
  if (!probe.LoadFile(path)) {
    // The probe's own message is preferred, falling back to the converter's when the probe gives
    // none.
    shown.error = !probe.LastErrMsg().empty() ? probe.LastErrMsg() : converter.LastErrMsg();
    return shown;
  }
  // The task's probe read the streams as a conversion will; the converter's own probe serves
  // when the task could not be added.
  engine::TMediaProbe& streams = task >= 0 ? converter.AVProbes(task, 0) : probe;
  engine::TFileStreamInfo file;
  probe.GetFileStreamInfo(file);
  shown.duration = DurationText(file.Duration);
  shown.format = probe.FormatName();
  // Set before ReadAudio, which takes the codec name from this description.
  shown.details = probe.InfoText();
  // Asked only of streams that exist: the probe reports an invalid index as an error.
  const int video = probe.FirstVideoStream();
  if (video >= 0 && probe.IsVideoStream(video)) ReadVideo(streams, video, file.Duration, shown);
  const int audio = probe.FirstAudioStream();
  if (audio >= 0 && probe.IsAudioStream(audio)) ReadAudio(streams, audio, shown);
  probe.CloseFile();
  return shown;
}

}  // namespace korvex::workflow
