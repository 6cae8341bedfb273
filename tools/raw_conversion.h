// korvex-convert --raw: one conversion task straight through the engine's transcoder, with the
// option text of its input and of its output given on the command line.
#pragma once

#include <iosfwd>
#include <string>

namespace korvex::tools {

struct RawConversion {
  std::string input_options;  // option text: "key=value" lines, "<CRLF>" or line breaks between
  std::string output_options;
  std::string input;
  std::string output;
};

// Runs the task, writing the status line to `out` as the task reports progress (rewriting one
// line in place when `out` is a terminal) and ending with the final report. Returns 0 when the
// task finished, else 1 with the reason on `err`.
int RunRawConversion(const RawConversion& task, std::ostream& out, bool out_is_terminal,
                     std::ostream& err);

}  // namespace korvex::tools
