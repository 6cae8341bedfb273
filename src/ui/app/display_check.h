// The check that the windowed programs have a display to show their windows on. Without one,
// Qt's platform plugin ends the program with an abort (status 134); the programs say instead
// that there is no display and end with status 1.
#pragma once

#include <string>

namespace korvex::ui {

// Why no window can be shown, from the environment and the arguments alone: empty when
// QT_QPA_PLATFORM or Qt's option -platform chooses a platform, or DISPLAY or WAYLAND_DISPLAY
// names a display.
std::string MissingDisplayReason(int argc, char** argv);

// Made before the application object. Without a display named it writes
// "PROGRAM: no display: REASON" on standard error and ends the program with status 1. Until
// Passed(), a fatal message of Qt (a display that is named but cannot be reached) ends the
// program the same way, with Qt's message, instead of aborting.
class DisplayCheck {
 public:
  DisplayCheck(const char* program, int argc, char** argv);
  ~DisplayCheck();
  DisplayCheck(const DisplayCheck&) = delete;
  DisplayCheck& operator=(const DisplayCheck&) = delete;

  // The application object is made: Qt's own handling of its messages again.
  void Passed();
};

}  // namespace korvex::ui
