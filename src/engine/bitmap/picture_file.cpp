/*
 * Reads a whole picture file into a byte vector, and writes one back, through the platform's
 * regular-file and file-replace helpers. Any nonzero error they report becomes a BitmapError that
 * names the path.
 */
#include "engine/bitmap/picture_file.h"

#include <cstring>

#include "engine/bitmap/bitmap_error.h"
#include "platform/file_replace.h"
#include "platform/regular_file.h"

namespace korvex::engine {

namespace {

[[noreturn]] void FailRead(const std::string& path, const std::string& reason) {
  throw BitmapError("Cannot read the picture " + path + ": " + reason);
}

[[noreturn]] void FailWrite(const std::string& path, int error) {
  throw BitmapError("Cannot write the picture " + path + ": " + std::strerror(error));
}

}  // namespace

std::vector<uint8_t> ReadPictureFile(const std::string& path, size_t max_bytes) {
  platform::RegularFileRead read = platform::ReadRegularFile(path, max_bytes);
  // A nonzero error means the read failed. The helper's reason text, not the code, goes into the
  // message.
  if (read.error != 0) FailRead(path, read.reason);
  return std::vector<uint8_t>(read.bytes.begin(), read.bytes.end());
}

void WritePictureFile(const std::string& path, std::span<const uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (const int error = platform::ReplaceFile(path, text); error != 0) FailWrite(path, error);
}

}  // namespace korvex::engine
