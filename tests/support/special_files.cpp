/*
 * Makes a named pipe or a listening Unix socket at a given path, and throws with the system's
 * error text when the call fails.
 */
#include "support/special_files.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace korvex::testing {

namespace {

// Builds its message from errno, so errno must still hold the failing call's error when this is
// called.
[[noreturn]] void Refused(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

void MakeNamedPipe(const std::string& path) {
  if (mkfifo(path.c_str(), 0600) != 0) Refused("mkfifo", path);
}

BoundSocket::BoundSocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
  if (fd_ < 0) Refused("socket", path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path and its terminating NUL must fit in sun_path.
  if (path.size() >= sizeof address.sun_path) {
    close(fd_);
    throw std::runtime_error("socket path too long: " + path);
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd_, 1) != 0) {
    // close may change errno, so errno is saved first and put back for Refused.
    const int error = errno;
    close(fd_);
    errno = error;
    Refused("bind", path);
  }
}

// Closing the socket leaves its path on disk.
BoundSocket::~BoundSocket() { close(fd_); }

}  // namespace korvex::testing
