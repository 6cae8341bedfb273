// Process ids in the names of files and folders that a process makes (temporary files, private
// folders), which keep the names of different processes apart. Whether such a file is still in
// use is decided by its lock (file_lock.h), never by the id: in another PID namespace or on
// another machine the same number means another process, or none.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace korvex::platform {

// The process id a name part spells: 1 to 9 decimal digits; 0 for anything else.
inline pid_t ProcessIdOf(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos)
    return 0;
  return static_cast<pid_t>(std::stol(std::string(digits)));
}

}  // namespace korvex::platform
