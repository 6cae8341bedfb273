#include "settings_copy.h"

#include <fcntl.h>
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
constexpr std::string_view kLockName = ".lock";

// The process that made a folder "korvex-convert-<pid>-XXXXXX"; 0 for any other name.
pid_t OwnerOf(std::string_view name) {
  if (!name.starts_with(kPrefix)) return 0;
  name.remove_prefix(kPrefix.size());
  const size_t dash = name.find('-');
  return dash == std::string_view::npos ? 0 : platform::ProcessIdOf(name.substr(0, dash));
}

// A run holds the lock file of its folder locked while it lasts: a folder whose lock file can
// be locked was left by a run that has ended, wherever it ran (the process id in the name may
// belong to another PID namespace). The folder itself is not locked: the settings file's
// writers lock it.
std::string LockFileOf(const std::string& folder) { return folder + "/" + std::string(kLockName); }

void RemoveFoldersOfEndedRuns(const fs::path& temporary) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(temporary, error)) {
    if (OwnerOf(entry.path().filename().string()) == 0) continue;
    const std::string lock_file = LockFileOf(entry.path().string());
    platform::LockedFile lock;
    if (lock.Open(lock_file) != platform::LockedFile::Result::kLocked || !lock.IsNamed(lock_file))
      continue;
    fs::remove_all(entry.path(), error);
  }
}

// Locks the new folder's lock file; false when a cleaner took the folder first. A file system
// without locks leaves it unlocked, and cleaners, which cannot lock it either, leave it alone.
bool LockNewFolder(const std::string& folder, platform::LockedFile& lock) {
  const std::string lock_file = LockFileOf(folder);
  const int fd = ::open(lock_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno == ENOENT) return false;
  const platform::LockedFile::Result locked =
      fd < 0 ? platform::LockedFile::Result::kFailed : lock.Adopt(fd);
  if (locked == platform::LockedFile::Result::kFailed)
    throw std::runtime_error("cannot lock the temporary folder " + folder + ": " +
                             std::strerror(errno));
  return locked != platform::LockedFile::Result::kInUse && lock.IsNamed(lock_file);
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
    if (LockNewFolder(pattern, lock_)) {
      folder_ = pattern;
      break;
    }
    lock_.Close();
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
