// How an output file reaches its name: a regular file (or a new one) is written under a
// hidden temporary name beside it and put in place only when the conversion is done; a
// device or a pipe is written directly.
#pragma once

#include <string>

#include "engine/transcoder/transcoder_state.h"

namespace korvex::engine {

// Opens the file's I/O context for the muxer. Returns 0 or the library error code, which
// belongs to the file's own name.
int OpenOutputFileIo(OutputFile& file, const std::string& library_name);

// After the file's I/O context was closed: a kept file with content gets its final name;
// otherwise what was written is removed, together with the empty file that held the name.
// Raises EngineException naming the file when it cannot be put in place.
void SettleOutputFile(OutputFile& file, bool keep);

}  // namespace korvex::engine
