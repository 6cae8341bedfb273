// What the file information dialog shows of a source: its name, duration and container, the
// first moving video stream's picture size, bit rate and frame rate, the first audio stream's
// codec, bit rate, sample rate and channels, and the probe's whole description. Read through a
// converter's task and the converter's own probe, as a batch reads its sources.
#pragma once

#include <cstdint>
#include <string>

#include "engine/converter/media_converter.h"

namespace korvex::workflow {

// Paths this long or longer are shortened for the dialog's name line.
inline constexpr size_t kLongestWholeSourceName = 45;
inline constexpr size_t kShortenedSourceHead = 40;

struct FileInformation {
  std::string source;  // the path as given
  // Empty when the file was read; otherwise why it could not be.
  std::string error;
  std::string shown_name;  // ShortenedSourceName(source)
  std::string duration;    // DurationText of the file's duration
  std::string format;      // the container's short name
  bool has_video = false;
  std::string resolution;  // "720x576", with " (shown 1024x576)" for non-square pixels
  std::string video_bit_rate;
  std::string frame_rate;    // FrameRateText
  std::string total_frames;  // frames in the stream's length at that rate
  bool has_audio = false;
  std::string audio_codec;  // AudioCodecName
  std::string audio_bit_rate;
  std::string sample_rate;
  std::string channels;
  std::string details;  // the probe's description, as `korvex-convert --info` prints it
};

// The path whole when it has at most 45 characters; otherwise its first 40 characters, "..",
// the file name's extension with its dot, and two blanks. Characters, not bytes, are counted.
std::string ShortenedSourceName(const std::string& path);

// Microseconds as whole seconds and milliseconds, "83.500 Second"; "Unknown" when negative.
std::string DurationText(int64_t microseconds);

// "25" for a whole rate, "29.97 (30000/1001)" for a fractional one; empty when unknown.
std::string FrameRateText(int numerator, int denominator);

// The codec part of the stream line of audio stream `stream` in the probe's description: the
// text after "Audio: " up to the first comma ("aac (LC) (mp4a / 0x6134706D)"). Empty when
// the description has no such line.
std::string AudioCodecName(const std::string& info_text, int stream);

// Reads `path` with the converter, its libraries loaded from `library_folder`: clears its
// tasks, adds one task for the file and loads the file into the converter's own probe, which
// is closed again afterwards. The task stays until the caller clears the tasks (the
// dialog does so when it closes). Numbers that the file does not give read "Unknown".
FileInformation ReadFileInformation(engine::TCustomMediaConverter& converter,
                                    const std::string& path, const std::string& library_folder);

}  // namespace korvex::workflow
