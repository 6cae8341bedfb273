// korvex-play FILE: plays a media file in a window with the player, for trying the player by
// hand. Exit status 0 when the window was closed, 1 when the file could not be opened or there
// is no display (the reason on standard error), 2 for wrong arguments.
#include <QApplication>
#include <cstring>
#include <iostream>

#include "platform/app_paths.h"
#include "platform/open_file_limit.h"
#include "ui/app/display_check.h"
#include "ui/app/qt_main_thread.h"
#include "ui/media/player_window.h"

namespace {

void PrintUsage() {
  std::cout << "Usage: korvex-play FILE\n"
               "       korvex-play --help\n"
               "\n"
               "Plays FILE in a window. Keys: space pauses and resumes, Left and Right seek 5 s,\n"
               "'.' shows the next picture, m mutes, 9 and 0 turn the volume down and up, q or\n"
               "Escape closes the window.\n"
               "\n"
               "  --help   show this text\n"
               "\n"
               "The status is 0 when the window was closed, 1 when the file could not be opened\n"
               "or there is no display, 2 for wrong arguments.\n";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korvex;
  // Answered before Qt starts, so that it needs no display.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    PrintUsage();
    return 0;
  }
  platform::RaiseOpenFileLimit();  // the same limit of open files as the converter
  ui::DisplayCheck display_check("korvex-play", argc, argv);
  QApplication application(argc, argv);  // takes Qt's own options out of argv
  display_check.Passed();
  if (argc != 2) {
    std::cerr << "usage: korvex-play FILE\n";
    return 2;
  }
  ui::QtMainThread main_thread;
  ui::PlayerWindow window;
  if (!window.Player().LoadAVLib(platform::ExecutableFolder() + "/LibAV")) {
    std::cerr << "korvex-play: " << window.Player().LastErrMsg() << '\n';
    return 1;
  }
  if (!window.Open(argv[1])) {
    std::cerr << "korvex-play: " << window.Player().LastErrMsg() << '\n';
    return 1;
  }
  // The player's pictures follow the window's size once it is laid out.
  window.show();
  return application.exec();
}
