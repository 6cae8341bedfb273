/*
 * Creates and opens files under whole-file open file description locks. Adopt is the one place a
 * lock is taken. Open first checks that the path is a regular file, and CreateLockedFile first
 * tries an unnamed file that gets its name only after the lock, then falls back to exclusive
 * creation by name. A LockedFile owns one descriptor: a move hands it over and leaves -1 behind.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace korvex::platform {

namespace {

// These errno values mean the file system offers no locks; Adopt turns them into kNoLocks.
bool LocksUnsupported(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS;
}

// The unnamed way: true with the file named at `path`, false where it is not available here
// (no unnamed files on this file system, no /proc), which leaves nothing behind.
bool CreateUnnamedThenLink(const std::string& folder, const std::function<std::string()>& next_path,
                           LockedFile& file, std::string& path) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const LockedFile::Result locked = file.Adopt(fd);
  if (locked == LockedFile::Result::kLocked) {
    // Linking the /proc entry with AT_SYMLINK_FOLLOW names the open file itself, not the /proc
    // link.
    const std::string self = "/proc/self/fd/" + std::to_string(file.Descriptor());
    for (;;) {
      path = next_path();
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
      // EEXIST means that path is taken, so the loop asks next_path for another; any other error
      // falls back to the named way.
      if (errno != EEXIST) break;
    }
  }
  file.Close();
  return false;
}

}  // namespace

LockedFile::~LockedFile() { Close(); }

LockedFile::LockedFile(LockedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void LockedFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

LockedFile::Result LockedFile::Adopt(int fd) {
  Close();
  fd_ = fd;
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  for (;;) {
    if (::fcntl(fd_, F_OFD_SETLK, &whole) == 0) return Result::kLocked;
    if (errno != EINTR) break;
  }
  const int error = errno;
  if (LocksUnsupported(error)) return Result::kNoLocks;
  Close();
  // Close can change errno, so the lock's error is put back for the caller.
  errno = error;
  return error == EAGAIN || error == EACCES ? Result::kInUse : Result::kFailed;
}

LockedFile::Result LockedFile::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Result::kFailed;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return Result::kFailed;
  }
  const Result result = Adopt(fd);
  if (result == Result::kNoLocks) Close();
  return result;
}

bool LockedFile::IsNamed(const std::string& path) const {
  struct stat open_file {};
  struct stat named {};
  // A link count of 0 means the file was removed; matching device and inode rule out a rename or a
  // replacement.
  return fd_ >= 0 && ::fstat(fd_, &open_file) == 0 && open_file.st_nlink > 0 &&
         ::lstat(path.c_str(), &named) == 0 && named.st_dev == open_file.st_dev &&
         named.st_ino == open_file.st_ino;
}

long long LockedFile::Size() const {
  struct stat info {};
  return fd_ >= 0 && ::fstat(fd_, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

int CreateLockedFile(const std::string& folder, const std::function<std::string()>& next_path,
                     LockedFile& file, std::string& path) {
  if (CreateUnnamedThenLink(folder, next_path, file, path)) return 0;
  for (;;) {
    path = next_path();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return errno;
    const LockedFile::Result locked = file.Adopt(fd);
    if (locked == LockedFile::Result::kFailed) {
      const int error = errno;
      ::unlink(path.c_str());
      return error;
    }
    // kNoLocks is accepted. kInUse or a lost name means a cleaner got the file first, so the next
    // path is tried.
    if (locked != LockedFile::Result::kInUse && file.IsNamed(path)) return 0;
    file.Close();
  }
}

}  // namespace korvex::platform
