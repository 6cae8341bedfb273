/*
 * Turns a list file or standard input into input paths and merges path lists. ReadInputList only
 * gathers the raw text and reports read failures through `error`. InputListLines does all the
 * splitting, and DistinctInputs joins the list's paths with other paths.
 */
#include "workflow/input_list.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <unordered_set>

namespace korvex::workflow {

std::vector<std::string> InputListLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Only one "\r" before each "\n" is removed: "a\r\n\r\nb" gives "a" and "b", because the
    // middle line becomes empty and is skipped.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) lines.emplace_back(line);
    // The last line needs no line break, so "a\nb" gives both paths.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::vector<std::string>> ReadInputList(const std::string& file,
                                                      std::istream& standard_input,
                                                      std::string& error) {
  std::ostringstream text;
  if (file == "-") {
    text << standard_input.rdbuf();
    if (standard_input.bad()) {
      error = "cannot read the list of inputs from standard input";
      return std::nullopt;
    }
  } else {
    std::error_code folder_error;
    // A folder is refused with its own message before any attempt to open it.
    if (std::filesystem::is_directory(file, folder_error)) {
      error = "cannot read the list of inputs " + file + ": it is a folder";
      return std::nullopt;
    }
    // Binary mode keeps "\r" in the text, so InputListLines removes it the same way on every
    // platform.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      error = "cannot read the list of inputs " + file + ": " + std::strerror(errno);
      return std::nullopt;
    }
    text << in.rdbuf();
    if (in.bad()) {
      error = "cannot read the list of inputs " + file;
      return std::nullopt;
    }
  }
  return InputListLines(text.str());
}

std::vector<std::string> DistinctInputs(const std::vector<std::string>& first,
                                        const std::vector<std::string>& second) {
  std::vector<std::string> inputs;
  std::unordered_set<std::string> seen;
  for (const auto* part : {&first, &second}) {
    for (const std::string& path : *part) {
      // insert reports whether the path was new, so a duplicate within one list or across both
      // lists is dropped at its later place.
      if (seen.insert(path).second) inputs.push_back(path);
    }
  }
  return inputs;
}

}  // namespace korvex::workflow
