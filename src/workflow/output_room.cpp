/*
 * Turns a batch's output options into byte estimates and words the question asked when room is
 * short. EstimatedOutputBytes and RoomMargin give the bytes needed, FolderFreeBytes gives the
 * bytes free, and RoomQuestion states both.
 */
#include "workflow/output_room.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

namespace korvex::workflow {

namespace {

constexpr int64_t kDefaultAudioBitrate = 192'000;  // bit/s, when the format leaves it open
constexpr int64_t kDefaultSampleRate = 48'000;

// rfind with position 0 only tests whether the codec name starts with "pcm_".
bool IsPcm(const std::string& codec) { return codec.rfind("pcm_", 0) == 0; }

}  // namespace

std::optional<int64_t> FolderFreeBytes(const std::string& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
  // f_bavail counts the blocks free to unprivileged users, in units of f_frsize.
  return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

int64_t EstimatedOutputBytes(const engine::TOutputOptions& output, int64_t length_us) {
  if (length_us <= 0) return 0;
  int64_t bits_per_second = 0;
  if (!output.DisableVideo)
    bits_per_second += output.VideoBitrate > 0 ? output.VideoBitrate : kUnknownVideoBitrate;
  if (!output.DisableAudio) {
    if (IsPcm(output.AudioCodec)) {
      const int64_t rate = output.AudioSampleRate > 0 ? output.AudioSampleRate : kDefaultSampleRate;
      const int64_t channels = output.AudioChannels > 0 ? output.AudioChannels : 2;
      // PCM is counted as 16 bits per sample, so 48000 Hz in stereo adds 1,536,000 bit/s.
      bits_per_second += rate * channels * 16;
    } else {
      bits_per_second += output.AudioBitrate > 0 ? output.AudioBitrate : kDefaultAudioBitrate;
    }
  }
  // Bit rates are averages: a container's headers and index add a few per cent.
  const long double bytes = static_cast<long double>(bits_per_second) / 8 * length_us / 1e6;
  // Example: 8,000,000 bit/s video and 192,000 bit/s audio over 10 s give 10,240,000 bytes, which
  // becomes 10,547,200 after the 3 per cent.
  return static_cast<int64_t>(bytes * 1.03L);
}

// For a 100,000,000-byte estimate, the margin is 5,000,000 bytes plus 16,777,216.
int64_t RoomMargin(int64_t estimated_bytes) { return estimated_bytes / 20 + (16 << 20); }

// Rounds up: 1 byte is 1 MiB, 1,048,576 bytes is 1, and one byte more is 2.
int64_t Megabytes(int64_t bytes) { return (bytes + (1 << 20) - 1) >> 20; }

std::string RoomQuestion(const std::string& folder, int64_t free_bytes, int64_t needed_bytes) {
  // What is free rounds down, what is needed rounds up: neither figure promises too much.
  return "The output folder " + folder + " has " + std::to_string(free_bytes >> 20) +
         " MB free, but the files to convert need about " +
         std::to_string(Megabytes(needed_bytes)) + " MB. Start anyway?";
}

// Matches the C library's wording for ENOSPC and EDQUOT anywhere in the message text.
bool IsDiskFullError(const std::string& error) {
  return error.find(std::strerror(ENOSPC)) != std::string::npos ||
         error.find(std::strerror(EDQUOT)) != std::string::npos;
}

}  // namespace korvex::workflow
