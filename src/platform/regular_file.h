// Reading a whole file that the program was told to read (settings, format profiles, watermark
// pictures): only a regular file of a sensible size is read. A named pipe would keep the open
// or the read waiting for ever, a device such as /dev/zero never ends, and a huge file would
// only fill the memory; each is refused at once with the reason.
#pragma once

#include <cstddef>
#include <string>

namespace korvex::platform {

struct RegularFileRead {
  int error = 0;       // the errno of the failure (ENOENT for a missing file), 0 when read
  std::string reason;  // why the file was not read, as a user reads it; empty when read
  std::string bytes;
};

// The whole of `path` when it is a regular file (or a link to one) of at most `max_bytes`.
RegularFileRead ReadRegularFile(const std::string& path, size_t max_bytes);

// A size limit as messages say it: "16 MiB", "4 KiB", or a count of bytes.
std::string SizeText(size_t bytes);

}  // namespace korvex::platform
