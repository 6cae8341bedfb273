#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace korvex::platform {

namespace {

bool LocksUnsupported(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS;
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
  return fd_ >= 0 && ::fstat(fd_, &open_file) == 0 && open_file.st_nlink > 0 &&
         ::lstat(path.c_str(), &named) == 0 && named.st_dev == open_file.st_dev &&
         named.st_ino == open_file.st_ino;
}

long long LockedFile::Size() const {
  struct stat info {};
  return fd_ >= 0 && ::fstat(fd_, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

}  // namespace korvex::platform
