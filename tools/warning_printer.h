// Warnings and errors of the engine and of the media libraries go to a stream as they come,
// each on a line of its own, from whichever thread logs them, while the printer lives.
#pragma once

#include <iosfwd>

namespace korvex::tools {

class WarningPrinter {
 public:
  explicit WarningPrinter(std::ostream& err);
  ~WarningPrinter();
  WarningPrinter(const WarningPrinter&) = delete;
  WarningPrinter& operator=(const WarningPrinter&) = delete;
};

}  // namespace korvex::tools
