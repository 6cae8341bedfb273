/*
 * Lists the extensions the application treats as media and builds both the name test and the
 * dialog filters from that one list. A dropped folder is expanded by a private directory scan that
 * keeps only regular, non-hidden files passing IsMediaFileName, so the filter, the name test and
 * the folder expansion agree on what counts as media.
 */
#include "workflow/media_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/text.h"

namespace korvex::workflow {

namespace {

namespace fs = std::filesystem;

std::string Upper(std::string text) {
  // The cast to unsigned char keeps std::toupper defined for bytes above 127, which a plain char
  // could pass as negative.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The media files directly inside a folder, sorted by name regardless of letter case.
std::vector<std::string> MediaFilesIn(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code error;
  // The error_code overloads never throw: an unreadable folder, or an error met partway, ends the
  // scan and keeps the files found so far.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code type_error;
    // A file whose type cannot be read counts as not regular and is skipped.
    if (name.starts_with('.') || !it->is_regular_file(type_error)) continue;
    if (IsMediaFileName(name)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    const std::string a_name = platform::ToLowerAscii(a.filename().string());
    const std::string b_name = platform::ToLowerAscii(b.filename().string());
    // Names equal apart from case, such as "A.avi" and "a.avi", are ordered by their exact bytes,
    // so the order never depends on the scan.
    return a_name != b_name ? a_name < b_name : a.filename() < b.filename();
  });
  std::vector<std::string> paths;
  for (const fs::path& path : found) paths.push_back(path.string());
  return paths;
}

}  // namespace

const std::vector<std::string>& MediaFileExtensions() {
  static const std::vector<std::string> extensions = {
      // video containers
      "avi", "mp4", "m4v", "mov", "qt", "mkv", "webm", "mpg", "mpeg", "m1v", "m2v", "vob", "ts",
      "m2ts", "mts", "flv", "wmv", "asf", "3gp", "3g2", "dv", "ogv", "mxf", "divx", "rm", "rmvb",
      "nut", "y4m",
      // audio
      "mp3", "mp2", "wav", "aac", "m4a", "ac3", "ogg", "oga", "opus", "flac", "wma", "aiff", "aif",
      "amr", "mka", "au"};
  return extensions;
}

bool IsMediaFileName(const std::string& name) {
  // Only the text after the last dot is tested: "clip.tar.mp4" gives "mp4", while "clip." gives an
  // empty extension that matches nothing.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string extension = name.substr(dot + 1);
  const auto& known = MediaFileExtensions();
  return std::any_of(known.begin(), known.end(), [&](const std::string& candidate) {
    return platform::EqualsIgnoreCase(candidate, extension);
  });
}

platform::FileFilter MediaFilesFilter() {
  platform::FileFilter filter{"Media files", {}};
  for (const std::string& extension : MediaFileExtensions()) {
    filter.patterns.push_back("*." + extension);
    filter.patterns.push_back("*." + Upper(extension));
  }
  return filter;
}

std::vector<platform::FileFilter> AddCommandFilters() {
  return {{"AVI files", {"*.avi"}}, MediaFilesFilter(), {"All files", {"*"}}};
}

std::vector<std::string> ExpandDroppedPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> expanded;
  for (const std::string& path : paths) {
    std::error_code error;
    // A path whose type cannot be read, such as one that no longer exists, is kept as a file path.
    if (!fs::is_directory(path, error)) {
      expanded.push_back(path);
      continue;
    }
    const std::vector<std::string> inside = MediaFilesIn(path);
    expanded.insert(expanded.end(), inside.begin(), inside.end());
  }
  return expanded;
}

}  // namespace korvex::workflow
