#include "settings_copy.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/app_paths.h"
#include "platform/file_lock.h"
#include "platform/file_replace.h"
#include "platform/ini_file.h"
#include "platform/process_liveness.h"
#include "platform/regular_file.h"

namespace korvex::tools {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "korvex-convert-";

// The process that made a folder "korvex-convert-<pid>-XXXXXX"; 0 for any other name.
pid_t OwnerOf(std::string_view name) {
  if (!name.starts_with(kPrefix)) return 0;
  name.remove_prefix(kPrefix.size());
  const size_t dash = name.find('-');
  return dash == std::string_view::npos ? 0 : platform::ProcessIdOf(name.substr(0, dash));
}

// A run holds its folder locked while it lasts: one that can be locked was left by a run that
// has ended, wherever it ran (the process id in the name may belong to another PID namespace).
void RemoveFoldersOfEndedRuns(const fs::path& temporary) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(temporary, error)) {
    if (OwnerOf(entry.path().filename().string()) == 0) continue;
    platform::LockedFolder folder;
    if (folder.Open(entry.path().string()) != platform::LockedFile::Result::kLocked ||
        !folder.IsNamed(entry.path().string()))
      continue;
    fs::remove_all(entry.path(), error);
  }
}

}  // namespace

SettingsCopy::SettingsCopy(const std::string& app_ini) {
  const fs::path temporary = fs::temp_directory_path();
  RemoveFoldersOfEndedRuns(temporary);
  // A cleaner may lock and remove the new folder before this run locks it: then another is made.
  for (;;) {
    std::string pattern =
        (temporary / (std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    const platform::LockedFile::Result locked = lock_.Open(pattern);
    if (locked == platform::LockedFile::Result::kFailed)
      throw std::runtime_error("cannot open the temporary folder " + pattern);
    if (locked != platform::LockedFile::Result::kInUse && lock_.IsNamed(pattern)) {
      folder_ = pattern;
      break;
    }
  }
  path_ = folder_ + "/" + platform::kAppIniName;
  // Only a regular file of a settings file's size is read: a named pipe would wait for ever.
  const platform::RegularFileRead settings =
      platform::ReadRegularFile(app_ini, platform::kMaxIniFileBytes);
  int error = settings.error == ENOENT ? 0 : settings.error;
  std::string reason = settings.reason;
  if (error == 0 && settings.error == 0) {
    error = platform::ReplaceFile(path_, settings.bytes);
    if (error != 0) reason = "cannot copy it into " + folder_ + ": " + std::strerror(error);
  }
  if (error != 0) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    throw std::runtime_error("cannot read the settings file " + app_ini + ": " + reason);
  }
}

SettingsCopy::~SettingsCopy() {
  std::error_code error;
  fs::remove_all(folder_, error);
}

}  // namespace korvex::tools
