// The same conversion through the engine: one task of the transcoder, as the converter runs it.
#pragma once

#include <string>

namespace korvex::bench {

// Loads the converter's libraries once; false when they cannot be bound.
bool LoadConverterLibraries(std::string& error);

// Converts `input` into `output` with the option text for the output; `pipelined` false keeps
// all the work on one thread, as the engine did before it had a picture stage. Throws
// std::runtime_error with the task's error text.
void ConvertWithTranscoder(const std::string& input, const std::string& output,
                           const std::string& output_options, bool pipelined = true);

}  // namespace korvex::bench
