// Runs one piece of work in a child process of its own and measures it there: the wall time
// from fork to exit and the child's peak resident memory (ru_maxrss from wait4), which no
// other run's allocations can raise.
#pragma once

#include <functional>
#include <string>

namespace korvex::bench {

struct RunFigures {
  double seconds = 0;
  double peak_megabytes = 0;     // includes the pages the child shares with its parent at fork
  double processor_seconds = 0;  // user and system time of all the child's threads
  bool succeeded = false;        // the work returned without throwing
};

// `work` runs in the child, which then exits at once; what it throws is printed on standard
// error with `name` and makes the run fail.
RunFigures RunInChild(const std::string& name, const std::function<void()>& work);

// The resident memory of this process now, in megabytes: the share of every child's figure
// that the child holds from the start.
double OwnResidentMegabytes();

}  // namespace korvex::bench
