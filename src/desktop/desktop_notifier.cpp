/*
 * Shows desktop notifications through the freedesktop notification service on the session bus. It
 * remembers the folder of each notification under the id that the Notify reply returns. The
 * constructor subscribes to the service's ActionInvoked and NotificationClosed signals, and the
 * destructor drops exactly those subscriptions. When a remembered id's "open-folder" action is
 * invoked, its folder goes to the open_folder callback; a closed notification drops its entry.
 */
#include "desktop/desktop_notifier.h"

#include <QDBusConnection>
#include <QStringList>
#include <QVariantMap>

#include "desktop/bus_call.h"

namespace korvex::desktop {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kOpenFolderAction = "open-folder";
constexpr const char* kDesktopId = "com.korvexsoft.VideoConverter";

}  // namespace

DesktopNotifier::DesktopNotifier(std::function<bool(const std::string&)> open_folder,
                                 QObject* parent)
    : QObject(parent), open_folder_(std::move(open_folder)) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // An empty service name accepts the signal from any sender, so notifications of other
  // applications arrive here too; ActionInvoked filters them out by id.
  bus.connect(QString(), kPath, kInterface, "ActionInvoked", this,
              SLOT(ActionInvoked(uint, QString)));
  bus.connect(QString(), kPath, kInterface, "NotificationClosed", this,
              SLOT(NotificationClosed(uint, uint)));
}

DesktopNotifier::~DesktopNotifier() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The arguments mirror the connect calls one for one; any difference would fail to match, and
  // the subscription would outlive this object.
  bus.disconnect(QString(), kPath, kInterface, "ActionInvoked", this,
                 SLOT(ActionInvoked(uint, QString)));
  bus.disconnect(QString(), kPath, kInterface, "NotificationClosed", this,
                 SLOT(NotificationClosed(uint, uint)));
}

std::string DesktopNotifier::Show(const std::string& summary, const std::string& body,
                                  const std::string& folder) {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return "no session bus";
  QVariantMap hints;
  hints.insert("desktop-entry", QString(kDesktopId));
  // In order: application name, replaces-id 0 for a new notification, icon, summary, body, actions
  // as key/label pairs, hints, and expiry -1 for the server's default.
  const QDBusMessage reply =
      CallMethod(bus, kService, kPath, kInterface, "Notify",
                 {QString("Korvex Video Converter"), QVariant::fromValue(0u), QString(kDesktopId),
                  QString::fromStdString(summary), QString::fromStdString(body),
                  QStringList{kOpenFolderAction, "Open folder"}, hints, QVariant::fromValue(-1)});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    return reply.errorMessage().toStdString();
  // The reply's first argument is the new id; a reused id overwrites the folder stored before.
  folders_[reply.arguments().first().toUInt()] = folder;
  return {};
}

void DesktopNotifier::ActionInvoked(uint id, const QString& action) {
  const auto found = folders_.find(id);
  // The entry stays after the action is used, and NotificationClosed removes it.
  if (found == folders_.end() || action != kOpenFolderAction) return;
  if (open_folder_) open_folder_(found->second);
}

void DesktopNotifier::NotificationClosed(uint id, uint /*reason*/) { folders_.erase(id); }

}  // namespace korvex::desktop
