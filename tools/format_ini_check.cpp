#include "format_ini_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvex::tools {

std::string FormatIniProblem(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
      error = errno;
    else if (S_ISDIR(info.st_mode))
      error = EISDIR;
    else if (!S_ISREG(info.st_mode))
      error = EINVAL;
    ::close(fd);
  }
  if (error == 0) return "";
  return "cannot read the format profiles file " + path + ": " + std::strerror(error);
}

}  // namespace korvex::tools
