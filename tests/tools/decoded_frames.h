// Several frames of a file's video, decoded in one pass: comparing frames far into a file
// would otherwise decode its start again for each one.
#pragma once

#include <map>
#include <set>
#include <string>

#include "fixtures/decoded_media.h"

namespace korvex::testing {

// The frames at `indices` (0-based, in presentation order) of the first video stream, in RGB.
// Throws when the file has no video or fewer frames than the largest index asks for.
std::map<int, fixtures::RgbPicture> DecodeFrames(const std::string& path,
                                                 const std::set<int>& indices);

}  // namespace korvex::testing
