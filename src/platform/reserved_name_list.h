// The names a process holds with empty placeholders in a folder, listed in a hidden file there,
// ".<pid>.<n>.names", which the process keeps open and locked (file_lock.h) while it holds any
// of them. A batch takes the names of all its outputs before the first converts; when the run
// is killed, the list that nobody holds any more tells the next run which empty files were the
// run's placeholders, so that they are removed and never mistaken for anyone else's: each line
// carries the placeholder's identity (device, inode and change time) besides its name.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/file_lock.h"

namespace korvex::platform {

class ReservedNameList {
 public:
  // Creates the list file in `folder`, locked. 0 or the errno of the failure.
  int Create(const std::string& folder);
  // Adds the placeholder `name` of the folder, as `info` describes it. False when the list
  // cannot hold it (a name with a line break) or the write fails.
  bool Add(const std::string& name, const struct stat& info);
  // Removes the list file; the process holds no names in the folder any more.
  void Remove();

 private:
  LockedFile file_;
  std::string path_;
};

// True for the names of list files.
bool IsReservedNameList(std::string_view entry);

// When nobody holds the list `entry` of `folder` locked: removes the placeholders it lists
// that are still the very empty files made, then the list.
void RemoveStaleReservedNameList(const std::string& folder, const std::string& entry);

}  // namespace korvex::platform
