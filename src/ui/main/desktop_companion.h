// The main window's helper on the desktop: keeps the job list on disk (written after every
// change, read at start, an interrupted batch offered for continuing), keeps the computer awake
// while a batch converts, shows the batch's progress on the taskbar, and tells the desktop
// when a batch ends while no window of the application is in front.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "desktop/desktop_notifier.h"
#include "desktop/launcher_entry.h"
#include "desktop/sleep_inhibitor.h"
#include "platform/dialogs.h"
#include "workflow/app_settings.h"
#include "workflow/batch_controller.h"
#include "workflow/batch_observer.h"
#include "workflow/job_list.h"

class QWidget;

namespace korvex::ui {

struct DesktopCompanionContext {
  QWidget& window;  // the main window: a save follows each of its activations
  workflow::JobList& list;
  workflow::BatchController& batch;
  workflow::AppSettings& settings;
  platform::Dialogs& dialogs;
  std::string list_path;                                // the job list's file
  std::function<void(const std::string&)> log;          // a line in the main window's log
  std::function<bool(const std::string&)> open_folder;  // the notification's action
};

class DesktopCompanion : public QObject, public workflow::BatchObserver {
 public:
  // Reads the job list's file into the (empty) list; what went wrong goes to the log.
  explicit DesktopCompanion(DesktopCompanionContext context);
  // Writes what is not written yet, and lets go of the list and the batch.
  ~DesktopCompanion() override;

  // After the window is shown: when the list holds files an interrupted batch had not
  // finished, asks whether to continue with them; Yes checks exactly them and calls `start`.
  void OfferToContinue(const std::function<void()>& start);

  // Writes the list now when it changed since it was last written.
  void SaveList();

  // Whether a window of the application is in front (the notification is shown only when none
  // is); tests replace it.
  void SetLookedAt(std::function<bool()> looked_at) { looked_at_ = std::move(looked_at); }

  void BatchStarted(int files) override;
  void BatchProgress(double share, int files_left) override;
  void BatchEnded(const workflow::BatchSummary& summary) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ScheduleSave();

  DesktopCompanionContext context_;
  desktop::SleepInhibitor awake_;
  desktop::LauncherEntry launcher_;
  desktop::DesktopNotifier notifier_;
  std::function<bool()> looked_at_;
  std::string written_;  // the text last written
  bool save_scheduled_ = false;
  std::string last_write_problem_;
};

}  // namespace korvex::ui
