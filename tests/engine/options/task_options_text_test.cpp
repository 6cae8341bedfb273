/*
 * Checks OptionLines, which prints an option record as one name=value line per field, in field
 * order, with Metadata flattened into lines prefixed Metadata.. FieldCount counts a record's
 * fields at compile time, so a field added without a line breaks EveryFieldHasALine. The other
 * cases fix the text of each line: escaping that keeps a value on one line, "unset" for
 * kNoTimestamp, shortest round-trip text for floating values, and each line read from its own
 * field alone.
 */
#include "engine/options/task_options_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>

namespace korvex::engine {
namespace {

using Lines = std::vector<std::string>;

// Converts to any field type, so brace-initialising a record with N of them compiles exactly
// when the record has at least N fields.
struct AnyField {
  // Declared but not defined: it appears only inside the unevaluated requires expression, so no
  // conversion is ever called.
  template <typename T>
  operator T() const;
};

// Adds one AnyField at a time while the record still brace-initialises with one more. For a record
// of three fields, Record{A, A, A} compiles and Record{A, A, A, A} does not, so the result is 3. A
// nested record such as Metadata counts as one field, because AnyField converts to it whole.
template <typename Record, typename... Fields>
constexpr size_t FieldCount() {
  if constexpr (requires { Record{Fields{}..., AnyField{}}; }) {
    return FieldCount<Record, Fields..., AnyField>();
  } else {
    return sizeof...(Fields);
  }
}

// Returns the first line for the key, so a case checks one line among many. A missing key yields a
// text that no expected line equals, and the failure then names the key.
std::string LineOf(const Lines& lines, std::string_view key) {
  const std::string prefix = std::string(key) + "=";
  for (const std::string& line : lines) {
    if (line.starts_with(prefix)) return line;
  }
  return "(no line for " + std::string(key) + ")";
}

// A new field without a line makes the record's field count outgrow its lines.
TEST(TaskOptionsText, EveryFieldHasALine) {
  // TInputOptions has no nested record, so its line count must equal its field count.
  EXPECT_EQ(OptionLines(TInputOptions{}).size(), FieldCount<TInputOptions>());
  // Metadata is one field of the output, printed as one line per tag.
  EXPECT_EQ(OptionLines(TOutputOptions{}).size(),
            FieldCount<TOutputOptions>() - 1 + FieldCount<TStreamInfo>());
}

TEST(TaskOptionsText, InputLinesFollowTheFieldsInOrder) {
  TInputOptions input;
  input.FileName = "/home/u/Videos/clip one.mkv";
  input.ForceFormat = "matroska";
  input.StartTime = 12'500'000;
  input.ProgramID = 3;
  // The text holds a real CR LF pair before probesize and the literal token <CRLF>. Only the real
  // pair is escaped, as backslash-r backslash-n; <CRLF> and the space in the file name pass
  // unchanged.
  input.ExtOptions = "threads=2<CRLF>analyzeduration=5000000\r\nprobesize=32768";
  EXPECT_EQ(OptionLines(input),
            (Lines{
                "FileName=/home/u/Videos/clip one.mkv",
                "ForceFormat=matroska",
                "StartTime=12500000",
                "ProgramID=3",
                R"(ExtOptions=threads=2<CRLF>analyzeduration=5000000\r\nprobesize=32768)",
            }));
  // A default record prints empty strings, StartTime as unset and ProgramID as -1.
  EXPECT_EQ(OptionLines(TInputOptions{}), (Lines{
                                              "FileName=",
                                              "ForceFormat=",
                                              "StartTime=unset",
                                              "ProgramID=-1",
                                              "ExtOptions=",
                                          }));
}

// Every field differs from its default and from the fields of its type around it, so a line
// printing the wrong field or a missing line shows.
TEST(TaskOptionsText, OutputLinesFollowTheFieldsInOrder) {
  TOutputOptions output;
  output.FileName = "/tmp/out.mp4";
  output.Reserved = "caller data";
  output.ForceFormat = "mp4";
  output.PacketSize = 1316;
  output.MuxRate = 10'080'000;
  output.MuxDelay = 0.7f;
  output.MuxPreload = 0.5f;
  output.AudioCodec = "aac";
  output.AudioPreset = "aac-hq";
  output.DisableAudio = true;
  output.AudioVolume = 384;
  output.AudioChannels = 6;
  output.AudioSampleRate = 48'000;
  output.AudioBitrate = 192'000;
  output.AudioBitrateTolerance = 4'000;
  output.AudioLanguage = "eng";
  output.AudioSync = 1;
  output.AudioTag = "mp4a";
  output.VideoCodec = "libx264";
  output.VideoPreset = "libx264-fast";
  output.DisableVideo = true;
  output.FrameRate = "30000/1001";
  output.FrameSize = "1280x720";
  output.AspectRatio = "16:9";
  output.CropTop = 8;
  output.CropBottom = 10;
  output.CropLeft = 12;
  output.CropRight = 14;
  output.GOPSize = 250;
  output.VideoBitrate = 2'500'000;
  output.VideoMaxRate = 4'000'000;
  output.VideoMinRate = 500'000;
  output.VideoBitrateTolerance = 1'000'000;
  output.VideoBufSize = 1'835'008;
  output.VideoSync = 2;
  output.VideoTag = "avc1";
  output.VideoFilters = "yadif";
  output.VideoLanguage = "ger";
  output.SubtitleCodec = "mov_text";
  output.SubtitlePreset = "subs";
  output.DisableSubtitle = true;
  output.SubtitleLanguage = "fre";
  output.InputSync = true;
  output.CopyTimestamps = true;
  output.StartTime = 0;
  output.Duration = 5'400'000'000;  // beyond 32 bits
  output.Metadata.Timestamp = 45'292.75;
  output.Metadata.Year = 2024;
  output.Metadata.Track = 7;
  output.Metadata.Title = "First line\nSecond line";
  output.Metadata.Author = "A. Author";
  output.Metadata.Copyright = "(c) Someone";
  output.Metadata.Comment = R"(Saved in C:\Videos)";
  output.Metadata.Album = "Holidays";
  output.Metadata.Genre = "Documentary";
  output.Target = 3;
  output.TargetNorm = 2;
  output.TargetDefaultNorm = 2;
  output.CustomHook = true;
  output.JoinInputs = true;
  output.ExtOptions = "b_strategy=2<CRLF>refs=4\r\nsc_threshold=40";
  // MuxDelay 0.7f prints as 0.7, not its double expansion. The newline in the title and the
  // backslash in the comment are escaped, and the Metadata lines sit between Duration and Target.
  EXPECT_EQ(OptionLines(output), (Lines{
                                     "FileName=/tmp/out.mp4",
                                     "Reserved=caller data",
                                     "ForceFormat=mp4",
                                     "PacketSize=1316",
                                     "MuxRate=10080000",
                                     "MuxDelay=0.7",
                                     "MuxPreload=0.5",
                                     "AudioCodec=aac",
                                     "AudioPreset=aac-hq",
                                     "DisableAudio=true",
                                     "AudioVolume=384",
                                     "AudioChannels=6",
                                     "AudioSampleRate=48000",
                                     "AudioBitrate=192000",
                                     "AudioBitrateTolerance=4000",
                                     "AudioLanguage=eng",
                                     "AudioSync=1",
                                     "AudioTag=mp4a",
                                     "VideoCodec=libx264",
                                     "VideoPreset=libx264-fast",
                                     "DisableVideo=true",
                                     "FrameRate=30000/1001",
                                     "FrameSize=1280x720",
                                     "AspectRatio=16:9",
                                     "CropTop=8",
                                     "CropBottom=10",
                                     "CropLeft=12",
                                     "CropRight=14",
                                     "GOPSize=250",
                                     "VideoBitrate=2500000",
                                     "VideoMaxRate=4000000",
                                     "VideoMinRate=500000",
                                     "VideoBitrateTolerance=1000000",
                                     "VideoBufSize=1835008",
                                     "VideoSync=2",
                                     "VideoTag=avc1",
                                     "VideoFilters=yadif",
                                     "VideoLanguage=ger",
                                     "SubtitleCodec=mov_text",
                                     "SubtitlePreset=subs",
                                     "DisableSubtitle=true",
                                     "SubtitleLanguage=fre",
                                     "InputSync=true",
                                     "CopyTimestamps=true",
                                     "StartTime=0",
                                     "Duration=5400000000",
                                     "Metadata.Timestamp=45292.75",
                                     "Metadata.Year=2024",
                                     "Metadata.Track=7",
                                     R"(Metadata.Title=First line\nSecond line)",
                                     "Metadata.Author=A. Author",
                                     "Metadata.Copyright=(c) Someone",
                                     R"(Metadata.Comment=Saved in C:\\Videos)",
                                     "Metadata.Album=Holidays",
                                     "Metadata.Genre=Documentary",
                                     "Target=3",
                                     "TargetNorm=2",
                                     "TargetDefaultNorm=2",
                                     "CustomHook=true",
                                     "JoinInputs=true",
                                     R"(ExtOptions=b_strategy=2<CRLF>refs=4\r\nsc_threshold=40)",
                                 }));
}

// The bools all print "true" above; each must still come from its own field.
TEST(TaskOptionsText, EachFlagLineReadsItsOwnField) {
  // Each case flips one bool through a member pointer and compares every line with the defaults.
  // Only that flag's own line may differ, so a line reading a neighbouring flag fails here even
  // though the all-true output above passed.
  const struct {
    bool TOutputOptions::*flag;
    std::string_view key;
  } cases[] = {
      {&TOutputOptions::DisableAudio, "DisableAudio"},
      {&TOutputOptions::DisableVideo, "DisableVideo"},
      {&TOutputOptions::DisableSubtitle, "DisableSubtitle"},
      {&TOutputOptions::InputSync, "InputSync"},
      {&TOutputOptions::CopyTimestamps, "CopyTimestamps"},
      {&TOutputOptions::CustomHook, "CustomHook"},
      {&TOutputOptions::JoinInputs, "JoinInputs"},
  };
  const Lines defaults = OptionLines(TOutputOptions{});
  for (const auto& c : cases) {
    TOutputOptions output;
    output.*c.flag = true;
    const Lines lines = OptionLines(output);
    // Equal sizes keep the line-by-line comparison aligned.
    ASSERT_EQ(lines.size(), defaults.size());
    Lines changed;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] != defaults[i]) changed.push_back(lines[i]);
    }
    EXPECT_EQ(changed, Lines{std::string(c.key) + "=true"}) << c.key;
  }
}

TEST(TaskOptionsText, ValuesKeepToOneLineAndReadBackExactly) {
  // Only CR, LF and backslash are escaped; the tab in the filter text passes as is. 1e-7f prints
  // in exponent form as 1e-07, and -0.0f keeps its sign. The double 0.1 + 0.2 needs 17 digits,
  // 0.30000000000000004, to read back. kNoTimestamp + 1 prints as -9223372036854775807, so only
  // the lowest int64 value reads as unset.
  const struct {
    std::function<void(TOutputOptions&)> set;
    std::string_view expected;
  } cases[] = {
      // Escaping: the backslash first, so an escaped break never reads as a literal one.
      {[](TOutputOptions& o) { o.ExtOptions = "a\r\nb\rc\nd"; }, R"(ExtOptions=a\r\nb\rc\nd)"},
      {[](TOutputOptions& o) { o.ExtOptions = R"(x\ny)"; }, R"(ExtOptions=x\\ny)"},
      {[](TOutputOptions& o) { o.ExtOptions = "\\\n"; }, R"(ExtOptions=\\\n)"},
      {[](TOutputOptions& o) { o.VideoFilters = "scale=640:-1,\tpad"; },
       "VideoFilters=scale=640:-1,\tpad"},
      // Times: only kNoTimestamp is unset; the values next to it are ordinary times.
      {[](TOutputOptions& o) { o.StartTime = kNoTimestamp; }, "StartTime=unset"},
      {[](TOutputOptions& o) { o.Duration = kNoTimestamp + 1; }, "Duration=-9223372036854775807"},
      {[](TOutputOptions& o) { o.Duration = std::numeric_limits<int64_t>::max(); },
       "Duration=9223372036854775807"},
      {[](TOutputOptions& o) { o.Duration = -1; }, "Duration=-1"},
      // Shortest text that reads back as the same float, not its double expansion.
      {[](TOutputOptions& o) { o.MuxDelay = 0.1f; }, "MuxDelay=0.1"},
      {[](TOutputOptions& o) { o.MuxDelay = 1e-7f; }, "MuxDelay=1e-07"},
      {[](TOutputOptions& o) { o.MuxPreload = 16777216.0f; }, "MuxPreload=16777216"},
      {[](TOutputOptions& o) { o.MuxPreload = -0.0f; }, "MuxPreload=-0"},
      {[](TOutputOptions& o) { o.Metadata.Timestamp = 0.1 + 0.2; },
       "Metadata.Timestamp=0.30000000000000004"},
      {[](TOutputOptions& o) { o.Metadata.Timestamp = 45'292.12345678901; },
       "Metadata.Timestamp=45292.12345678901"},
      {[](TOutputOptions& o) { o.AudioSync = std::numeric_limits<int32_t>::min(); },
       "AudioSync=-2147483648"},
  };
  for (const auto& c : cases) {
    TOutputOptions output;
    c.set(output);
    // The key is everything before the first =, so a value may itself hold = signs, as the
    // VideoFilters case does.
    const std::string key(c.expected.substr(0, c.expected.find('=')));
    EXPECT_EQ(LineOf(OptionLines(output), key), c.expected);
  }
}

}  // namespace
}  // namespace korvex::engine
