// The command's private copy of the application INI, so that the user's settings are read and
// never changed. It lives in a folder of its own in the system's temporary folder,
// "korvex-convert-<process id>-XXXXXX", whose lock file ".lock" is held locked while the run
// lasts, removed at the end; folders that runs which were killed left behind (nobody holds
// their lock file locked) are removed when a new copy is made.
#pragma once

#include <string>

#include "platform/file_lock.h"

namespace korvex::tools {

class SettingsCopy {
 public:
  // Copies `app_ini` when it exists; raises std::runtime_error when the folder cannot be made
  // or the file cannot be read.
  explicit SettingsCopy(const std::string& app_ini);
  ~SettingsCopy();
  SettingsCopy(const SettingsCopy&) = delete;
  SettingsCopy& operator=(const SettingsCopy&) = delete;

  const std::string& Path() const { return path_; }
  const std::string& Folder() const { return folder_; }

 private:
  platform::LockedFile lock_;  // of the folder's lock file, while the run lasts
  std::string folder_;
  std::string path_;
};

}  // namespace korvex::tools
