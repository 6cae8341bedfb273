#include "settings_copy.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/app_paths.h"
#include "platform/process_liveness.h"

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

void RemoveFoldersOfEndedRuns(const fs::path& temporary) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(temporary, error)) {
    const pid_t owner = OwnerOf(entry.path().filename().string());
    if (owner == 0 || platform::ProcessRuns(owner) || !entry.is_directory(error)) continue;
    fs::remove_all(entry.path(), error);
  }
}

}  // namespace

SettingsCopy::SettingsCopy(const std::string& app_ini) {
  const fs::path temporary = fs::temp_directory_path();
  RemoveFoldersOfEndedRuns(temporary);
  std::string pattern =
      (temporary / (std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  folder_ = pattern;
  path_ = folder_ + "/" + platform::kAppIniName;
  std::error_code error;
  if (fs::exists(app_ini, error)) fs::copy_file(app_ini, path_, error);
  if (error) {
    fs::remove_all(folder_, error);
    throw std::runtime_error("cannot read the settings file " + app_ini);
  }
}

SettingsCopy::~SettingsCopy() {
  std::error_code error;
  fs::remove_all(folder_, error);
}

}  // namespace korvex::tools
