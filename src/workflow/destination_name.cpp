/*
 * Picks and holds output paths. For a chosen name, the base is the source's stem in the output
 * folder, and "_(new)", "_(new_1)", ... are tried in turn. DestinationName only checks that
 * nothing is at a path, while ReserveDestinationName creates the file so the name stays held until
 * released. ReserveGivenName tries to create exactly the given path and, when something is already
 * there, turns what it finds into a reason to report.
 */
#include "workflow/destination_name.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/app_paths.h"
#include "platform/file_replace.h"
#include "platform/staged_file.h"
#include "workflow/output_folders.h"

namespace korvex::workflow {

namespace {

namespace fs = std::filesystem;

// Anything at the path (a file, a folder, even a dangling link) makes the name taken: the
// output could not be written there.
bool PathTaken(const std::string& path) {
  std::error_code error;
  // symlink_status is used rather than status, so a dangling link counts as taken.
  return fs::exists(fs::symlink_status(path, error));
}

std::string Folder(AppSettings& settings, platform::Dialogs& dialogs) {
  std::string folder = EnsureFolderExists(settings, dialogs, FolderSetting::kOutput);
  // The trailing slash lets the stem be appended directly to form a path inside the folder.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string Candidate(const std::string& base, int n, const std::string& suffix) {
  // With base "/out/clip" and suffix ".mp4", n = 0 gives "/out/clip_(new).mp4" and n = 2 gives
  // "/out/clip_(new_2).mp4".
  return n == 0 ? base + "_(new)" + suffix : base + "_(new_" + std::to_string(n) + ")" + suffix;
}

std::string BaseName(const std::string& source_path) {
  // The stem drops the folders and only the last extension: "/in/a.b.mkv" becomes "a.b".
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
  // Runs before probing, so names held by killed conversions count as free again.
  platform::RemoveStaleStagedFiles(folder);
  const std::string base = folder + BaseName(source_path);
  for (int n = 0;; ++n) {
    const std::string name = Candidate(base, n, suffix);
    // Only EEXIST moves on to the next candidate. Success or any other error returns this name.
    if (platform::ReserveNewFile(name) != EEXIST) return name;
  }
}

void ReleaseDestinationName(const std::string& path) { platform::ReleaseReservedFile(path); }

GivenNameState StateOfGivenName(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    // Any lstat failure other than a missing path is reported as kOther.
    return errno == ENOENT ? GivenNameState::kFree : GivenNameState::kOther;
  }
  if (!S_ISREG(info.st_mode)) return GivenNameState::kOther;
  // A finished output is never empty, so an empty regular file means a conversion under way holds
  // the name.
  return info.st_size > 0 ? GivenNameState::kFinished : GivenNameState::kHeld;
}

std::string GivenNameTakenReason(const std::string& path, GivenNameState state) {
  switch (state) {
    case GivenNameState::kFree:
      return "";
    case GivenNameState::kFinished:
      return "its output " + path + " already exists (--skip-done skips such inputs)";
    case GivenNameState::kHeld:
      return "its output name " + path + " is held by another conversion under way";
    case GivenNameState::kOther:
      break;
  }
  return "something that is not a finished output has its output name " + path;
}

std::string ReserveGivenName(const std::string& path) {
  const std::string folder = platform::FolderOf(path);
  platform::CreateFolderTree(folder);
  platform::RemoveStaleStagedFiles(folder);
  // A name freed between the attempt and the look at what has it is tried once more.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Both a successful create and a failure other than EEXIST return "" here.
    if (platform::ReserveNewFile(path) != EEXIST) return "";
    const GivenNameState state = StateOfGivenName(path);
    // kFree means the file vanished between the create and the lstat, so the create is tried
    // again.
    if (state != GivenNameState::kFree) return GivenNameTakenReason(path, state);
  }
  // A name that is free on both looks yet cannot be created is reported as kOther.
  return GivenNameTakenReason(path, GivenNameState::kOther);
}

}  // namespace korvex::workflow
