// The program's start: the main window (whose creation fills the global object and loads the
// player's libraries), then the splash, painted at once, then the main window on the screen.
// Files named on the command line (as the desktop's "Open with" passes them) are added to
// the job list as dropped files are.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/main/main_window.h"

namespace korvex::ui {

class TfrmCover;

struct StartedApplication {
  std::unique_ptr<TfrmMain> main_window;
  std::unique_ptr<TfrmCover> splash;
  StartedApplication();
  StartedApplication(StartedApplication&&) noexcept;
  ~StartedApplication();
};

inline constexpr const char* kApplicationTitle = "Korvex Video Converter";

// `files`: the command line's paths as the system's bytes.
StartedApplication StartApplication(MainWindowServices services,
                                    const std::vector<std::string>& files);

}  // namespace korvex::ui
