// The inputs of a batch from a list file: one path a line, as job systems and `find` write
// them. A path that holds a line break cannot be listed; it can be given as an argument.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::workflow {

// The paths of a list's text: lines end with "\n" or "\r\n" (a list saved on Windows); empty
// lines are skipped; every other byte, blanks included, belongs to the path.
std::vector<std::string> InputListLines(std::string_view text);

// Reads the list `file`, or `standard_input` when `file` is "-". nullopt with `error` set
// when it cannot be read.
std::optional<std::vector<std::string>> ReadInputList(const std::string& file,
                                                      std::istream& standard_input,
                                                      std::string& error);

// `first` then `second`, each exact path once, where it first appears.
std::vector<std::string> DistinctInputs(const std::vector<std::string>& first,
                                        const std::vector<std::string>& second);

}  // namespace korvex::workflow
