// The format profiles are the program's delivered data: without them no output format can be
// chosen, so a missing or unreadable format INI is reported by its name before anything else.
#pragma once

#include <string>

namespace korvex::tools {

// Empty when the file can be read; else "cannot read the format profiles file PATH: REASON",
// where the reason names the settings folder when it is at fault (it cannot be made, or the
// delivered profiles cannot be copied into it).
std::string FormatIniProblem(const std::string& path);

}  // namespace korvex::tools
