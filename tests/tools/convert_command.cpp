#include "convert_command.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "fixtures/decoded_media.h"

namespace korvex::testing {

namespace {

// One word for the shell: in single quotes, each single quote written as '\''.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

CommandResult RunConvert(const std::vector<std::string>& arguments,
                         const std::string& scratch_folder) {
  std::string command = Quoted(KORVEX_CONVERT);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  const std::string out = scratch_folder + "/command.out", err = scratch_folder + "/command.err";
  command += " </dev/null >" + Quoted(out) + " 2>" + Quoted(err);
  const int status = std::system(command.c_str());
  CommandResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = fixtures::ReadBytes(out);
  result.err = fixtures::ReadBytes(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace korvex::testing
