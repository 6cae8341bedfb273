// korvex-convert FILE...: the application's own batch path without windows. The files go into a
// job list, the edits into every job's record, and the batch controller converts them into the
// chosen format with a terminal progress view. The user's settings are read, never changed:
// the command works on a private copy of the application INI, into which --format and
// --output-dir are written.
#pragma once

#include <iosfwd>

#include "batch_arguments.h"

namespace korvex::tools {

// Returns 0 when every file was converted, 1 when any file was left out, failed or was
// stopped (each with its reason on `err`), 2 when the arguments cannot be used. With
// `dry_run` prints each job's two option records instead of converting. A yes/no question
// is put to the user on the terminal when `ask_user` and no answer was given.
int RunBatchCommand(const BatchArguments& arguments, std::ostream& out, bool out_is_terminal,
                    std::ostream& err, bool ask_user);

}  // namespace korvex::tools
