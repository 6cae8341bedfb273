// The number of files a process may have open at once. Its soft limit is often 1024 while the
// hard limit allows far more; a batch that converts many files at once, each with its input,
// its output and the libraries' own files, may need more than the soft limit.
#pragma once

namespace korvex::platform {

// Raises the soft limit on open files to the hard limit. Returns the soft limit in force
// afterwards (unchanged when it could not be raised), or -1 when it cannot be read.
long long RaiseOpenFileLimit();

}  // namespace korvex::platform
