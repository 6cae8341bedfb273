// Bringing a settings folder's copy of the format profiles up to date with the profiles
// delivered with a newer version: the copy gains the formats it lacks, and everything it
// already holds stays as it is, byte for byte (values the user changed included).
#pragma once

#include <string>
#include <string_view>

namespace korvex::platform {

// `copy` with every section of `delivered` that `copy` lacks (names compared without case)
// appended at its end, each with the comment lines directly above it in `delivered`, in the
// copy's line ends. `copy` itself when it lacks none.
std::string WithMissingSections(std::string_view copy, std::string_view delivered);

}  // namespace korvex::platform
