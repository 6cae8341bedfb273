// korvex-video-converter: the windowed program.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "engine/converter/previewer.h"
#include "platform/open_file_limit.h"
#include "platform/shell.h"
#include "ui/app/application_start.h"
#include "ui/app/display_check.h"
#include "ui/app/korvex_application.h"
#include "ui/app/qt_dialogs.h"
#include "ui/app/qt_main_thread.h"
#include "ui/media/preview_window.h"

namespace {

void PrintUsage() {
  std::cout << "Usage: korvex-video-converter [FILE...]\n"
               "       korvex-video-converter --help\n"
               "\n"
               "Opens the main window with the files given in its list (a folder adds the media\n"
               "files inside it).\n"
               "\n"
               "  --help   show this text\n";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korvex;
  // Answered before Qt starts, so that it needs no display.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    PrintUsage();
    return 0;
  }
  platform::RaiseOpenFileLimit();  // a long batch converts many files at once
  ui::DisplayCheck display_check("korvex-video-converter", argc, argv);
  ui::KorvexApplication application(argc, argv);
  display_check.Passed();
  QApplication::setApplicationDisplayName(ui::kApplicationTitle);
  QGuiApplication::setDesktopFileName("com.korvexsoft.VideoConverter");
  // Engine threads hand their events over to this thread until every window is gone.
  ui::QtMainThread main_thread;
  ui::QtDialogs dialogs;
  platform::SystemPowerOff power_off;
  ui::QtPreviewWindowFactory preview_windows;
  engine::SetPreviewWindowFactory(&preview_windows);

  // The paths as the system gave them (Qt's own options are taken out): a name that is not
  // UTF-8 would not survive a trip through Qt's text.
  const std::vector<std::string> files(argv + 1, argv + argc);
  int status = 0;
  {
    const ui::StartedApplication started =
        ui::StartApplication({dialogs, power_off, platform::OpenUrl, platform::OpenFolder}, files);
    status = QApplication::exec();
  }
  engine::SetPreviewWindowFactory(nullptr);
  return status;
}
