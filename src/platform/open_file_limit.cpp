/*
 * Raises the soft open-file limit to the hard limit when they differ, and keeps the old limit if
 * setrlimit fails; -1 means unreadable or unlimited.
 */
#include "platform/open_file_limit.h"

#include <sys/resource.h>

namespace korvex::platform {

long long RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
  if (limit.rlim_cur != limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY ? -1 : static_cast<long long>(limit.rlim_cur);
}

}  // namespace korvex::platform
