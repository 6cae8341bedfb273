/*
 * Turns an engine progress report into the display texts of ProgressLabels: the share done,
 * seconds converted and expected, kilobytes, the task's place in the run, and a shortened source
 * path. MakeProgressLabels fills the fields in one pass and calls OutputLabel, which cuts long
 * paths only at UTF-8 character starts.
 */
#include "workflow/progress_labels.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/text.h"

namespace korvex::workflow {

namespace {

constexpr size_t kWholePathLimit = 50;
// 44 kept characters plus ".." and a four-byte extension such as ".mp4" come to 50.
constexpr size_t kKeptCharacters = 44;

// Bytes of the form 10xxxxxx continue a UTF-8 sequence; every other byte starts a character.
bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The bytes of the first `count` characters.
std::string FirstCharacters(const std::string& text, size_t count) {
  size_t end = 0;
  for (size_t seen = 0; end < text.size(); ++end) {
    // seen counts character starts and is compared before it is incremented. The loop stops at the
    // first byte of character number count, counting from 0. For "aéb" with count 2, it breaks at
    // the 'b' at byte 3 and returns "aé". A shorter text is returned whole.
    if (!IsContinuationByte(text[end]) && seen++ == count) break;
  }
  return text.substr(0, end);
}

}  // namespace

std::string OutputLabel(const std::string& source_path) {
  if (platform::Utf8Length(source_path) <= kWholePathLimit) return source_path;
  // The extension comes from the whole path, so it survives the cut. It holds the dot and is empty
  // when the name has none.
  return FirstCharacters(source_path, kKeptCharacters) + ".." +
         std::filesystem::path(source_path).extension().string();
}

ProgressLabels MakeProgressLabels(const engine::TProgressInfo& info, int tasks_count,
                                  const std::string& source_path) {
  ProgressLabels labels;
  labels.TaskIndex = info.TaskIndex;
  // A zero or negative length skips the division, so Percent stays -1 and Length stays empty.
  if (info.TotalDuration > 0) {
    // Streams may run a little past the expected length; the share stays a share.
    labels.Percent = static_cast<int>(
        std::clamp<int64_t>(info.CurrentDuration * 100 / info.TotalDuration, 0, 100));
    // Integer division truncates: 59,999,999 microseconds gives "59 Second".
    labels.Length = std::to_string(info.TotalDuration / 1000000) + " Second";
  }
  labels.Time = std::to_string(info.CurrentDuration / 1000000) + " Second";
  labels.Size = std::to_string(info.CurrentSize / 1000) + " kb";
  // TaskIndex counts from 0, so index 0 of 3 tasks shows "[1/3]".
  labels.Progress =
      "[" + std::to_string(info.TaskIndex + 1) + "/" + std::to_string(tasks_count) + "]";
  labels.Output = OutputLabel(source_path);
  labels.CurrentDuration = info.CurrentDuration;
  labels.TotalDuration = info.TotalDuration;
  return labels;
}

}  // namespace korvex::workflow
