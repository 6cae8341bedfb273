// Checks of an output's file before anything is written to it.
#pragma once

#include <string_view>
#include <vector>

#include "engine/transcoder/transcoder_state.h"

namespace korvex::engine {

// Raises EngineException when `file_name` leads to one of the inputs, through any path, hard
// link or symbolic link: opening it for writing would truncate the source being read.
void RefuseInputAsOutput(const std::vector<InputFile>& inputs, std::string_view file_name);

}  // namespace korvex::engine
