/*
 * Opens the path without blocking and runs fstat on that same descriptor, so only a regular file
 * within the size limit is read. It is then read in 64 KiB chunks and fails with EFBIG if it grows
 * past the limit. Every failure returns a RegularFileRead holding errno and a reason a user can
 * read, built by Failure, and Descriptor closes the file on every return.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvex::platform {

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

RegularFileRead Failure(int error, std::string reason) {
  RegularFileRead result;
  result.error = error;
  result.reason = std::move(reason);
  return result;
}

}  // namespace

// Picks the largest unit that divides exactly: 16 << 20 gives "16 MiB", 4096 gives "4 KiB", and
// 1536 gives "1536 bytes".
std::string SizeText(size_t bytes) {
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

RegularFileRead ReadRegularFile(const std::string& path, size_t max_bytes) {
  // Without O_NONBLOCK the open of a named pipe waits for a writer, and no signal ends it.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return Failure(errno, std::strerror(errno));
  struct stat info {};
  // fstat on the open descriptor examines the very file that was opened, not whatever the name
  // leads to afterwards.
  if (::fstat(file.get(), &info) != 0) return Failure(errno, std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return Failure(EISDIR, std::strerror(EISDIR));
  if (!S_ISREG(info.st_mode))
    return Failure(EINVAL, std::string("it is ") + KindOf(info.st_mode) + ", not a regular file");
  const std::string too_large =
      "it is larger than " + SizeText(max_bytes) + ", more than such a file holds";
  // Checked before the reserve below, so a huge st_size never causes an allocation; the loop
  // checks again as the bytes arrive.
  if (static_cast<unsigned long long>(info.st_size) > max_bytes) return Failure(EFBIG, too_large);

  RegularFileRead result;
  result.bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure(errno, std::strerror(errno));
    // At end of file the bytes read so far are the result, with error 0 and an empty reason.
    if (n == 0) return result;
    // The file may grow while it is read.
    if (result.bytes.size() + static_cast<size_t>(n) > max_bytes) return Failure(EFBIG, too_large);
    result.bytes.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace korvex::platform
