// korvex-play FILE: plays a media file in a window with the player, for trying the player by
// hand. Exit status 0 when the window was closed, 1 when the file could not be opened (the
// reason on standard error), 2 for wrong arguments.
#include <QApplication>
#include <QFile>
#include <iostream>

#include "platform/app_paths.h"
#include "ui/app/qt_main_thread.h"
#include "ui/media/player_window.h"

int main(int argc, char** argv) {
  using namespace korvex;
  QApplication application(argc, argv);  // takes Qt's own options out of argv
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
  if (!window.Open(QFile::decodeName(argv[1]))) {
    std::cerr << "korvex-play: " << window.Player().LastErrMsg() << '\n';
    return 1;
  }
  // The player's pictures follow the window's size once it is laid out.
  window.show();
  return application.exec();
}
