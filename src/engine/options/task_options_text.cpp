/*
 * Turns an input or output task record into "Key=value" lines, one per field. Each OptionLines
 * function feeds the fields in a fixed order to a fresh LineList, whose Add overload for the
 * field's type formats the value, and then takes the finished vector. Times go through AddTime so
 * that the no-timestamp marker prints as a word rather than a number. The output's stream tags are
 * added by AddMetadata under a "Metadata." prefix, between Duration and Target.
 */
#include "engine/options/task_options_text.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <utility>

namespace korvex::engine {

namespace {

// Collects the lines; one overload per field type, so a field of a type with no overload fails
// to compile instead of being converted into another one.
class LineList {
 public:
  void Add(std::string_view key, const std::string& value) { Append(key, Escaped(value)); }
  void Add(std::string_view key, bool value) { Append(key, value ? "true" : "false"); }
  // Only an exact int32_t matches here, because the deleted template is a better match for any
  // other integer type, such as int64_t.
  void Add(std::string_view key, int32_t value) { Append(key, std::to_string(value)); }
  void Add(std::string_view key, float value) { Append(key, Shortest(value)); }
  void Add(std::string_view key, double value) { Append(key, Shortest(value)); }
  template <typename T>
  void Add(std::string_view key, T value) = delete;

  // A time in microseconds, which may hold kNoTimestamp.
  void AddTime(std::string_view key, int64_t value) {
    // A real time prints as its plain microsecond count, so 1500000 stays "1500000"; only the
    // exact marker value becomes "unset".
    Append(key, value == kNoTimestamp ? "unset" : std::to_string(value));
  }

  // Moving the vector out leaves lines_ in a moved-from state, so each list is taken once; every
  // OptionLines call builds its own LineList for this reason.
  std::vector<std::string> Take() { return std::move(lines_); }

 private:
  void Append(std::string_view key, std::string_view value) {
    std::string line;
    // Reserving key + "=" + value up front means the appends below never reallocate, e.g. 8 + 1 +
    // 5 bytes for "FileName=a.mp4".
    line.reserve(key.size() + 1 + value.size());
    line.append(key).append("=").append(value);
    lines_.push_back(std::move(line));
  }

  static std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Backslashes are doubled before CR and LF are written as escapes, so the two cases stay apart
    // in the output. A real newline becomes backslash and n, while a literal backslash followed by
    // n becomes two backslashes and n.
    for (char c : text) {
      if (c == '\\') {
        out += "\\\\";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\n') {
        out += "\\n";
      } else {
        out += c;
      }
    }
    return out;
  }

  // to_chars without a format gives the shortest text that reads back to the same value; 64
  // bytes hold that text for any float or double.
  template <typename Real>
  static std::string Shortest(Real value) {
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // If to_chars reports an error, the line shows "?" rather than a partial buffer.
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("?");
  }

  std::vector<std::string> lines_;
};

// Each tag's key carries the "Metadata." prefix, so a tag named Title cannot collide with a
// top-level key of the same name.
void AddMetadata(LineList& lines, const TStreamInfo& info) {
  lines.Add("Metadata.Timestamp", info.Timestamp);
  lines.Add("Metadata.Year", info.Year);
  lines.Add("Metadata.Track", info.Track);
  lines.Add("Metadata.Title", info.Title);
  lines.Add("Metadata.Author", info.Author);
  lines.Add("Metadata.Copyright", info.Copyright);
  lines.Add("Metadata.Comment", info.Comment);
  lines.Add("Metadata.Album", info.Album);
  lines.Add("Metadata.Genre", info.Genre);
}

}  // namespace

// The input record gives five lines, and StartTime goes through AddTime so that an unset start
// prints "unset".
std::vector<std::string> OptionLines(const TInputOptions& input) {
  LineList lines;
  lines.Add("FileName", input.FileName);
  lines.Add("ForceFormat", input.ForceFormat);
  lines.AddTime("StartTime", input.StartTime);
  lines.Add("ProgramID", input.ProgramID);
  lines.Add("ExtOptions", input.ExtOptions);
  return lines.Take();
}

std::vector<std::string> OptionLines(const TOutputOptions& output) {
  LineList lines;
  lines.Add("FileName", output.FileName);
  lines.Add("Reserved", output.Reserved);
  lines.Add("ForceFormat", output.ForceFormat);
  lines.Add("PacketSize", output.PacketSize);
  lines.Add("MuxRate", output.MuxRate);
  lines.Add("MuxDelay", output.MuxDelay);
  lines.Add("MuxPreload", output.MuxPreload);
  lines.Add("AudioCodec", output.AudioCodec);
  lines.Add("AudioPreset", output.AudioPreset);
  lines.Add("DisableAudio", output.DisableAudio);
  lines.Add("AudioVolume", output.AudioVolume);
  lines.Add("AudioChannels", output.AudioChannels);
  lines.Add("AudioSampleRate", output.AudioSampleRate);
  lines.Add("AudioBitrate", output.AudioBitrate);
  lines.Add("AudioBitrateTolerance", output.AudioBitrateTolerance);
  lines.Add("AudioLanguage", output.AudioLanguage);
  lines.Add("AudioSync", output.AudioSync);
  lines.Add("AudioTag", output.AudioTag);
  lines.Add("VideoCodec", output.VideoCodec);
  lines.Add("VideoPreset", output.VideoPreset);
  lines.Add("DisableVideo", output.DisableVideo);
  lines.Add("FrameRate", output.FrameRate);
  lines.Add("FrameSize", output.FrameSize);
  lines.Add("AspectRatio", output.AspectRatio);
  lines.Add("CropTop", output.CropTop);
  lines.Add("CropBottom", output.CropBottom);
  lines.Add("CropLeft", output.CropLeft);
  lines.Add("CropRight", output.CropRight);
  lines.Add("GOPSize", output.GOPSize);
  lines.Add("VideoBitrate", output.VideoBitrate);
  lines.Add("VideoMaxRate", output.VideoMaxRate);
  lines.Add("VideoMinRate", output.VideoMinRate);
  lines.Add("VideoBitrateTolerance", output.VideoBitrateTolerance);
  lines.Add("VideoBufSize", output.VideoBufSize);
  lines.Add("VideoSync", output.VideoSync);
  lines.Add("VideoTag", output.VideoTag);
  lines.Add("VideoFilters", output.VideoFilters);
  lines.Add("VideoLanguage", output.VideoLanguage);
  lines.Add("SubtitleCodec", output.SubtitleCodec);
  lines.Add("SubtitlePreset", output.SubtitlePreset);
  lines.Add("DisableSubtitle", output.DisableSubtitle);
  lines.Add("SubtitleLanguage", output.SubtitleLanguage);
  lines.Add("InputSync", output.InputSync);
  lines.Add("CopyTimestamps", output.CopyTimestamps);
  // Both times use AddTime. A duration holding the marker therefore reads "unset" rather than a
  // large negative or sentinel number.
  lines.AddTime("StartTime", output.StartTime);
  lines.AddTime("Duration", output.Duration);
  // The tags are inserted at this point to keep the lines in the record's field order.
  AddMetadata(lines, output.Metadata);
  lines.Add("Target", output.Target);
  lines.Add("TargetNorm", output.TargetNorm);
  lines.Add("TargetDefaultNorm", output.TargetDefaultNorm);
  lines.Add("CustomHook", output.CustomHook);
  lines.Add("JoinInputs", output.JoinInputs);
  lines.Add("ExtOptions", output.ExtOptions);
  return lines.Take();
}

}  // namespace korvex::engine
