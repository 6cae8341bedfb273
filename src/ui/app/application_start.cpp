#include "ui/app/application_start.h"

#include <QTimer>

#include "ui/dialogs/splash_window.h"

namespace korvex::ui {

StartedApplication::StartedApplication() = default;
StartedApplication::StartedApplication(StartedApplication&&) noexcept = default;
StartedApplication::~StartedApplication() = default;

StartedApplication StartApplication(MainWindowServices services,
                                    const std::vector<std::string>& files) {
  StartedApplication started;
  started.main_window = std::make_unique<TfrmMain>(services);
  started.splash = std::make_unique<TfrmCover>(started.main_window.get());
  started.splash->ShowAtOnce();
  started.main_window->show();
  // Above the main window until it goes, also where no window manager keeps splashes on top.
  started.splash->raise();
  if (!files.empty()) {
    TfrmMain* window = started.main_window.get();
    QTimer::singleShot(0, window, [window, files] { window->AddDroppedPaths(files); });
  }
  return started;
}

}  // namespace korvex::ui
