// Stand-ins for the desktop's services, registered by the test process on the private buses
// (see private_buses.h): logind's manager on the system bus; the portal's inhibit, the
// screensaver and the notification server on the session bus; and a listener for the
// launcher-entry signal. They run on a thread of their own, so that the blocking calls the
// code under test makes from the main thread are answered. Each records what it was asked.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <mutex>
#include <vector>

namespace korvex::testing {

class StandInThread;

struct StandInNotification {
  uint id = 0;
  QString app_name;
  QString summary;
  QString body;
  QStringList actions;
};

struct LauncherUpdate {
  QString app_uri;
  double progress = -1;
  bool progress_visible = false;
  qlonglong count = -1;
  bool count_visible = false;
};

// What the stand-ins were asked, guarded by `mutex`.
struct StandInRecord {
  mutable std::mutex mutex;
  std::vector<QStringList> logind_inhibits;  // what, who, why, mode
  std::vector<int> lock_read_ends;           // one per lock handed out
  std::vector<uint> portal_flags;
  int portal_closes = 0;
  int screensaver_inhibits = 0;
  std::vector<uint> screensaver_uninhibits;
  std::vector<StandInNotification> notifications;
  std::vector<LauncherUpdate> launcher_updates;
};

class DesktopStandIns {
 public:
  struct Services {
    bool logind = false;
    bool portal = false;
    bool screensaver = false;
    bool notifications = false;
  };
  // Registers the chosen services (the launcher listener always) and returns once they are
  // on the buses.
  explicit DesktopStandIns(Services services);
  // Takes them off the buses.
  ~DesktopStandIns();
  DesktopStandIns(const DesktopStandIns&) = delete;
  DesktopStandIns& operator=(const DesktopStandIns&) = delete;

  const StandInRecord& Record() const { return *record_; }
  // How many logind locks handed out are still held open by someone.
  int OpenLocks() const;
  // Emits the notification server's ActionInvoked signal.
  void InvokeAction(uint id, const QString& action) const;

 private:
  std::unique_ptr<StandInRecord> record_;
  std::unique_ptr<StandInThread> thread_;
};

}  // namespace korvex::testing
