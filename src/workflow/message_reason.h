// Engine messages about a file mostly start with the file's name; lists that already name the
// file show only the rest.
#pragma once

#include <string>

namespace korvex::workflow {

// `message` without a leading "`path`: ", or as it stands when it names something else.
std::string ReasonAbout(const std::string& path, const std::string& message);

}  // namespace korvex::workflow
