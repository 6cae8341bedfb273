// Which file system holds a path, read from the kernel's mount table. The output folder
// chooser uses it to refuse folders on optical discs, which cannot be written.
#pragma once

#include <string>
#include <vector>

namespace korvex::platform {

inline constexpr const char* kMountTablePath = "/proc/self/mounts";

// The file-system type ("ext4", "iso9660", ...) of the mount that holds the path: the entry
// of the mount table whose mount point is the longest leading folder of the path (the last
// such entry when one mount covers another). The path is resolved through symbolic links as
// far as it exists. Empty when the table cannot be read or holds no matching entry.
std::string MountFileSystemType(const std::string& path,
                                const std::string& mount_table = kMountTablePath);

// True when the path lies on a CD, DVD or Blu-ray file system (iso9660 or udf).
bool IsOpticalDiscPath(const std::string& path, const std::string& mount_table = kMountTablePath);

// The mount points of volumes mounted for the user: those below /media, /mnt and /run/media,
// in the table's order, each once. Empty when the table cannot be read.
std::vector<std::string> VolumeMountPoints(const std::string& mount_table = kMountTablePath);

}  // namespace korvex::platform
