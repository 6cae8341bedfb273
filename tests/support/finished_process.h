// A process id that belonged to a process which has ended and been reaped: what files named
// after a killed process carry.
#pragma once

#include <sys/types.h>

namespace korvex::testing {

pid_t FinishedProcessId();

}  // namespace korvex::testing
