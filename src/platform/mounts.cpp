#include "platform/mounts.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace korvex::platform {
namespace {

// The mount table writes blanks, tabs, line breaks and backslashes in a mount point as
// three-digit octal escapes ("\040" for a blank).
std::string DecodeOctalEscapes(const std::string& field) {
  std::string decoded;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const bool escape = field[i] == '\\' && i + 3 < field.size();
    if (escape && field[i + 1] >= '0' && field[i + 1] <= '3' && field[i + 2] >= '0' &&
        field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      decoded += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                   (field[i + 3] - '0'));
      i += 3;
    } else {
      decoded += field[i];
    }
  }
  return decoded;
}

// The path made absolute and free of "." and "..", with its existing part resolved through
// symbolic links, so that a link into a mounted disc counts as the disc.
std::string ResolvedPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  if (error) return std::filesystem::absolute(path, error).lexically_normal().string();
  return resolved.string();
}

// True when the mount point is the path itself or one of its leading folders.
bool MountPointHolds(const std::string& mount_point, const std::string& path) {
  if (mount_point == "/") return true;
  if (path.compare(0, mount_point.size(), mount_point) != 0) return false;
  return path.size() == mount_point.size() || path[mount_point.size()] == '/';
}

}  // namespace

std::string MountFileSystemType(const std::string& path, const std::string& mount_table) {
  std::ifstream table(mount_table);
  if (!table) return {};
  const std::string target = ResolvedPath(path);
  std::string best_type;
  std::size_t best_length = 0;
  bool found = false;
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string device, mount_point, type;
    if (!(fields >> device >> mount_point >> type)) continue;
    mount_point = DecodeOctalEscapes(mount_point);
    if (mount_point.size() > 1 && mount_point.back() == '/') mount_point.pop_back();
    if (!MountPointHolds(mount_point, target)) continue;
    if (!found || mount_point.size() >= best_length) {
      best_type = type;
      best_length = mount_point.size();
      found = true;
    }
  }
  return best_type;
}

bool IsOpticalDiscPath(const std::string& path, const std::string& mount_table) {
  const std::string type = MountFileSystemType(path, mount_table);
  return type == "iso9660" || type == "udf";
}

}  // namespace korvex::platform
