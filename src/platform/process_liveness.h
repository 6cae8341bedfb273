// Whether a process still runs, for files and folders named after the process that made
// them: what a process that no longer runs left behind can be cleaned up.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cerrno>

namespace korvex::platform {

// True while a process with this id exists, also one of another user (which may not be
// signalled, but runs).
inline bool ProcessRuns(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace korvex::platform
