/*
 * Sends the launcher-entry Update signal on the session bus, naming the application by a URI and
 * carrying progress and count properties. Show rounds the share to thousandths and sends nothing
 * when that and the count match what was sent last. Clear forgets what was sent and hides both
 * values.
 */
#include "desktop/launcher_entry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace korvex::desktop {

LauncherEntry::LauncherEntry(std::string desktop_file)
    : app_uri_("application://" + std::move(desktop_file)) {}

void LauncherEntry::Show(double share, int count) {
  const double clamped = std::clamp(share, 0.0, 1.0);
  // Docks draw a few hundred pixels at most: a thousandth more is no change worth a signal.
  const int thousandths = static_cast<int>(std::lround(clamped * 1000));
  if (thousandths == sent_share_ && count == sent_count_) return;
  sent_share_ = thousandths;
  sent_count_ = count;
  // A count of 0 or less hides the number while the progress stays visible.
  Send(clamped, true, count, count > 0);
}

void LauncherEntry::Clear() {
  // A rounded share lies in 0..1000 and never equals -1, so the next Show always sends.
  sent_share_ = -1;
  sent_count_ = -1;
  Send(0.0, false, 0, false);
}

void LauncherEntry::Send(double share, bool progress_visible, int count, bool count_visible) {
  QDBusMessage update =
      QDBusMessage::createSignal(kLauncherEntryPath, kLauncherEntryInterface, "Update");
  QVariantMap properties;
  properties.insert("progress", share);
  properties.insert("progress-visible", progress_visible);
  properties.insert("count", static_cast<qlonglong>(count));
  properties.insert("count-visible", count_visible);
  update << QString::fromStdString(app_uri_) << properties;
  QDBusConnection::sessionBus().send(update);
}

}  // namespace korvex::desktop
