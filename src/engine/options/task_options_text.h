// The task records as text: one "Key=value" line per field, for showing a task without running
// it (the headless command's dry run).
#pragma once

#include <string>
#include <vector>

#include "engine/options/task_options.h"

namespace korvex::engine {

// One line per field in declaration order, the key being the field's name (the output's tags as
// "Metadata.<name>"). Strings keep their text with "\" as "\\", CR as "\r" and LF as "\n", so a
// value never spans lines; bools are "true"/"false"; integers decimal; a time holding
// kNoTimestamp is "unset", any other is its microseconds; floats and doubles take the shortest
// text that reads back to the same value.
std::vector<std::string> OptionLines(const TInputOptions& input);
std::vector<std::string> OptionLines(const TOutputOptions& output);

}  // namespace korvex::engine
