// Whether a process still runs, for files and folders named after the process that made
// them: what a process that no longer runs left behind can be cleaned up.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace korvex::platform {

// True while a process with this id exists, also one of another user (which may not be
// signalled, but runs).
inline bool ProcessRuns(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// The process id a name part spells: 1 to 9 decimal digits; 0 for anything else.
inline pid_t ProcessIdOf(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos)
    return 0;
  return static_cast<pid_t>(std::stol(std::string(digits)));
}

}  // namespace korvex::platform
