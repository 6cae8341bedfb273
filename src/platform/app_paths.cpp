#include "platform/app_paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/file_replace.h"
#include "platform/format_ini_upgrade.h"
#include "platform/ini_file.h"
#include "platform/regular_file.h"

namespace korvex::platform {

namespace {

constexpr const char* kFolderName = "korvex-video-converter";
constexpr const char* kMachineWideFolder = "/var/lib/korvex-video-converter";
// The data/ folder of the source tree, given by the build; empty where a build gives none.
#ifdef KORVEX_SOURCE_DATA_DIR
constexpr const char* kSourceDataFolder = KORVEX_SOURCE_DATA_DIR;
#else
constexpr const char* kSourceDataFolder = "";
#endif

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string WithTrailingSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

bool CanCreateFilesIn(const std::string& folder) {
  return CreateFolderTree(folder) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// The folder chosen; made when missing, or left to AppDataFolderProblem to explain.
std::string ChooseAppDataFolder() {
  std::string chosen = Env("KORVEX_APPDATA");
  if (!chosen.empty()) {
    CreateFolderTree(chosen);
    return chosen;
  }
  if (CanCreateFilesIn(kMachineWideFolder)) return kMachineWideFolder;
  std::string data_home = Env("XDG_DATA_HOME");
  if (data_home.empty()) data_home = HomeFolder() + "/.local/share";
  chosen = data_home + "/" + kFolderName;
  CreateFolderTree(chosen);
  return chosen;
}

// A copy left by an earlier version gains the formats delivered since, and keeps every byte it
// holds: the values the user changed in it stay. Only a regular file is brought up to date (a
// link stays the file the user pointed it at); one that cannot be read stays as it is, and
// its reader reports it. 0, or the errno of a failed write.
int AddNewFormats(const std::filesystem::path& copy, const RegularFileRead& delivered) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(copy, error))) return 0;
  const RegularFileRead present = ReadRegularFile(copy.string(), kMaxIniFileBytes);
  if (present.error != 0) return 0;
  const std::string merged = WithMissingSections(present.bytes, delivered.bytes);
  if (merged == present.bytes) return 0;
  return ReplaceFile(copy.string(), merged);
}

// Puts the delivered format INI into the folder when it holds none, and adds the formats that
// an older copy lacks. 0, or the errno of the failure (ENOENT also when nothing was
// delivered).
int CopyDeliveredFormatIni(const std::string& folder) {
  std::error_code error;
  std::filesystem::path copy = std::filesystem::path(folder) / kFormatIniName;
  const bool present = std::filesystem::exists(std::filesystem::symlink_status(copy, error));
  std::string delivered = DeliveredFormatIniPath();
  if (delivered.empty()) return present ? 0 : ENOENT;
  // The copy appears whole or not at all: a program starting beside this one (another
  // converter run) would otherwise read a half-written file and miss formats. Two programs
  // copying or updating at once put the same bytes in place one after the other. A missing
  // format INI reads as "no choices"; a failed copy leaves exactly that state, and a failed
  // update the older copy.
  const RegularFileRead source = ReadRegularFile(delivered, kMaxIniFileBytes);
  if (source.error != 0) return present ? 0 : source.error;
  if (present) return AddNewFormats(copy, source);
  return ReplaceFile(copy.string(), source.bytes);
}

}  // namespace

std::string ExecutableFolder() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return ".";
  return exe.parent_path().string();
}

std::string DataFilePath(const std::string& name) {
  namespace fs = std::filesystem;
  std::vector<fs::path> folders;
  if (const std::string chosen = Env("KORVEX_DATA_DIR"); !chosen.empty()) {
    folders.push_back(chosen);
  } else {
    const fs::path executable = ExecutableFolder();
    folders = {executable / ".." / "share" / kFolderName, executable};
    if (*kSourceDataFolder) folders.emplace_back(kSourceDataFolder);
  }
  for (const fs::path& folder : folders) {
    std::error_code error;
    const fs::path candidate = folder / name;
    if (fs::is_regular_file(candidate, error))
      return fs::weakly_canonical(candidate, error).string();
  }
  return "";
}

std::string DeliveredFormatIniPath() { return DataFilePath(kFormatIniName); }

std::string AppDataFolder() {
  std::string folder = ChooseAppDataFolder();
  if (FolderExists(folder)) CopyDeliveredFormatIni(folder);
  return WithTrailingSlash(folder);
}

std::string AppDataFolderProblem(const std::string& folder) {
  std::string name = folder;
  if (name.size() > 1 && name.back() == '/') name.pop_back();
  std::error_code error;
  std::filesystem::create_directories(name, error);
  if (!FolderExists(name)) {
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
    return "the settings folder " + name + " cannot be made: " + std::strerror(error.value());
  }
  // A copy that fails only because nothing was delivered leaves the file's own reason.
  if (const int copied = CopyDeliveredFormatIni(name); copied != 0 && copied != ENOENT)
    return "the format profiles cannot be copied into the settings folder " + name + ": " +
           std::strerror(copied);
  return "";
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

std::string DefaultOutputFolder() { return HomeFolder() + "/Videos/videoconverter"; }

std::string FallbackOutputFolder() { return HomeFolder() + "/videoconverter"; }

bool FolderExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateFolderTree(const std::string& path) {
  if (path.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return FolderExists(path);
}

}  // namespace korvex::platform
