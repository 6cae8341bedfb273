#include "platform/mounts.h"

#include <algorithm>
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

struct MountEntry {
  std::string mount_point;
  std::string type;
};

// The entries of the table that name a device, a mount point and a type.
std::vector<MountEntry> ReadMountTable(const std::string& mount_table) {
  std::vector<MountEntry> entries;
  std::ifstream table(mount_table);
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string device, mount_point, type;
    if (!(fields >> device >> mount_point >> type)) continue;
    mount_point = DecodeOctalEscapes(mount_point);
    if (mount_point.size() > 1 && mount_point.back() == '/') mount_point.pop_back();
    entries.push_back({mount_point, type});
  }
  return entries;
}

}  // namespace

std::string MountFileSystemType(const std::string& path, const std::string& mount_table) {
  const std::string target = ResolvedPath(path);
  std::string best_type;
  std::size_t best_length = 0;
  bool found = false;
  for (const auto& [mount_point, type] : ReadMountTable(mount_table)) {
    if (!MountPointHolds(mount_point, target)) continue;
    if (!found || mount_point.size() >= best_length) {
      best_type = type;
      best_length = mount_point.size();
      found = true;
    }
  }
  return best_type;
}

std::vector<std::string> VolumeMountPoints(const std::string& mount_table) {
  std::vector<std::string> points;
  for (const MountEntry& entry : ReadMountTable(mount_table)) {
    const std::string& point = entry.mount_point;
    const bool volume = point.starts_with("/media/") || point.starts_with("/mnt/") ||
                        point.starts_with("/run/media/");
    if (volume && std::find(points.begin(), points.end(), point) == points.end()) {
      points.push_back(point);
    }
  }
  return points;
}

bool IsOpticalDiscPath(const std::string& path, const std::string& mount_table) {
  const std::string type = MountFileSystemType(path, mount_table);
  return type == "iso9660" || type == "udf";
}

}  // namespace korvex::platform
