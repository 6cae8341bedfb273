// One line of a terminal rewritten in place: a carriage return takes the cursor back and the
// new text blanks what a longer one before it left.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

namespace korvex::tools {

class StatusLine {
 public:
  explicit StatusLine(std::ostream& out) : out_(out) {}

  // Replaces the text of the line.
  void Rewrite(const std::string& text);
  // Ends the line; the next text starts a new one.
  void End();

 private:
  std::ostream& out_;
  size_t shown_ = 0;  // length of the text on the line now
};

}  // namespace korvex::tools
