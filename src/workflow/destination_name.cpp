#include "workflow/destination_name.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/staged_file.h"
#include "workflow/output_folders.h"

namespace korvex::workflow {

namespace {

namespace fs = std::filesystem;

// Anything at the path (a file, a folder, even a dangling link) makes the name taken: the
// output could not be written there.
bool PathTaken(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

std::string Folder(AppSettings& settings, platform::Dialogs& dialogs) {
  std::string folder = EnsureFolderExists(settings, dialogs, FolderSetting::kOutput);
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string Candidate(const std::string& base, int n, const std::string& suffix) {
  return n == 0 ? base + "_(new)" + suffix : base + "_(new_" + std::to_string(n) + ")" + suffix;
}

std::string BaseName(const std::string& source_path) {
  return fs::path(source_path).stem().string();
}

}  // namespace

std::string DestinationName(const std::string& source_path, const std::string& suffix,
                            AppSettings& settings, platform::Dialogs& dialogs) {
  const std::string base = Folder(settings, dialogs) + BaseName(source_path);
  int n = 0;
  while (PathTaken(Candidate(base, n, suffix))) ++n;
  return Candidate(base, n, suffix);
}

std::string ReserveDestinationName(const std::string& source_path, const std::string& suffix,
                                   AppSettings& settings, platform::Dialogs& dialogs) {
  const std::string folder = Folder(settings, dialogs);
  platform::RemoveStaleStagedFiles(folder);
  const std::string base = folder + BaseName(source_path);
  for (int n = 0;; ++n) {
    const std::string name = Candidate(base, n, suffix);
    if (platform::ReserveNewFile(name) != EEXIST) return name;
  }
}

void ReleaseDestinationName(const std::string& path) { platform::ReleaseReservedFile(path); }

}  // namespace korvex::workflow
