// korvex-video-converter: the windowed program.
#include <QStringList>

#include "engine/converter/previewer.h"
#include "platform/shell.h"
#include "ui/app/application_start.h"
#include "ui/app/korvex_application.h"
#include "ui/app/qt_dialogs.h"
#include "ui/app/qt_main_thread.h"
#include "ui/media/preview_window.h"

int main(int argc, char** argv) {
  using namespace korvex;
  ui::KorvexApplication application(argc, argv);
  QApplication::setApplicationDisplayName(ui::kApplicationTitle);
  QGuiApplication::setDesktopFileName("korvex-video-converter");
  // Engine threads hand their events over to this thread until every window is gone.
  ui::QtMainThread main_thread;
  ui::QtDialogs dialogs;
  platform::SystemPowerOff power_off;
  ui::QtPreviewWindowFactory preview_windows;
  engine::SetPreviewWindowFactory(&preview_windows);

  QStringList files = QApplication::arguments();
  files.removeFirst();
  int status = 0;
  {
    const ui::StartedApplication started =
        ui::StartApplication({dialogs, power_off, platform::OpenUrl, platform::OpenFolder}, files);
    status = QApplication::exec();
  }
  engine::SetPreviewWindowFactory(nullptr);
  return status;
}
