/*
 * Pads a shorter text with spaces to blank a longer earlier one: 10 shown, then 7, gives 3 spaces.
 */
#include "status_line.h"

#include <algorithm>
#include <ostream>

namespace korvex::tools {

void StatusLine::Rewrite(const std::string& text) {
  out_ << '\r' << text << std::string(shown_ - std::min(shown_, text.size()), ' ');
  shown_ = text.size();
  out_.flush();
}

void StatusLine::End() {
  out_ << '\n';
  out_.flush();
  shown_ = 0;
}

}  // namespace korvex::tools
