#include "format_ini_check.h"

#include <cerrno>

#include "platform/app_paths.h"
#include "platform/file_replace.h"
#include "platform/ini_file.h"
#include "platform/regular_file.h"

namespace korvex::tools {

std::string FormatIniProblem(const std::string& path) {
  platform::RegularFileRead read = platform::ReadRegularFile(path, platform::kMaxIniFileBytes);
  // A missing file may be the settings folder's fault: it cannot be made, or cannot take the
  // copy of the delivered profiles.
  if (read.error == ENOENT || read.error == ENOTDIR) {
    if (std::string folder_problem = platform::AppDataFolderProblem(platform::FolderOf(path));
        !folder_problem.empty()) {
      read.reason = std::move(folder_problem);
    } else {
      read = platform::ReadRegularFile(path, platform::kMaxIniFileBytes);  // copied just now
    }
  }
  if (read.error == 0) return "";
  return "cannot read the format profiles file " + path + ": " + read.reason;
}

}  // namespace korvex::tools
