/*
 * Keeps the computer awake by trying three ways in turn: logind's Inhibit on the system bus, then
 * the desktop portal's Inhibit, then the screensaver's Inhibit. It stops at the first way that
 * answers with a handle it can keep. path_ records the way that is held, next to its handle: a
 * duplicated descriptor, a request path or a cookie. Release undoes that one way and resets path_
 * so that Hold can run again; the destructor calls Release. Each helper returns its error text,
 * and Hold joins the three texts into one message on the first failure only.
 */
#include "desktop/sleep_inhibitor.h"

#include <fcntl.h>

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>

#include "desktop/bus_call.h"

namespace korvex::desktop {

namespace {

constexpr const char* kApplicationName = "Korvex Video Converter";
// The portal's inhibit flags: 4 suspending, 8 idling.
constexpr uint32_t kPortalSuspendAndIdle = 4 | 8;

// When an error reply carries no human-readable message, its error name takes its place.
std::string ErrorOf(const QDBusMessage& reply) {
  const QString text = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
  return text.toStdString();
}

}  // namespace

SleepInhibitor::SleepInhibitor(std::string reason) : reason_(std::move(reason)) {}

SleepInhibitor::~SleepInhibitor() { Release(); }

std::string SleepInhibitor::Hold() {
  // While a way is held, Hold returns "" and takes nothing more.
  if (path_ != AwakePath::kNone) return {};
  const std::string logind = HoldLogind();
  if (logind.empty()) return {};
  const std::string portal = HoldPortal();
  if (portal.empty()) return {};
  const std::string screensaver = HoldScreenSaver();
  if (screensaver.empty()) return {};
  // Release does not reset failure_told_, so an object reports a failure at most once in its life.
  if (failure_told_) return {};
  failure_told_ = true;
  return "The computer may go to sleep while converting: no way to keep it awake answered "
         "(logind on the system bus: " +
         logind + "; the desktop portal: " + portal +
         "; the session's screensaver: " + screensaver + ").";
}

std::string SleepInhibitor::HoldLogind() {
  const QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return "no system bus";
  // Asks logind to block both sleep and idle. The reply carries a file descriptor, and the
  // inhibition lasts while any copy of it is open.
  const QDBusMessage reply = CallMethod(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                        "org.freedesktop.login1.Manager", "Inhibit",
                                        {QString("sleep:idle"), QString(kApplicationName),
                                         QString::fromStdString(reason_), QString("block")});
  if (reply.type() != QDBusMessage::ReplyMessage) return ErrorOf(reply);
  if (reply.arguments().isEmpty()) return "no lock in the answer";
  const auto lock = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().first());
  if (!lock.isValid()) return "no lock in the answer";
  // A descriptor of our own, closed exactly when the lock is to go; the reply's copy goes with
  // the reply.
  const int own = ::fcntl(lock.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
  // Nothing is held here and path_ stays kNone, so Hold goes on to try the portal.
  if (own < 0) return "the lock could not be kept";
  logind_lock_.Reset(own);
  path_ = AwakePath::kLogind;
  return {};
}

std::string SleepInhibitor::HoldPortal() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return "no session bus";
  QVariantMap options;
  options.insert("reason", QString::fromStdString(reason_));
  const QDBusMessage reply =
      CallMethod(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                 "org.freedesktop.portal.Inhibit", "Inhibit",
                 {QString(), QVariant::fromValue(kPortalSuspendAndIdle), options});
  if (reply.type() != QDBusMessage::ReplyMessage) return ErrorOf(reply);
  if (reply.arguments().isEmpty()) return "no request in the answer";
  // The answer is the object path of a request, and Release calls Close on that path.
  portal_request_ = qvariant_cast<QDBusObjectPath>(reply.arguments().first()).path().toStdString();
  // Without a request path there would be nothing to close later, so the portal counts as failed.
  if (portal_request_.empty()) return "no request in the answer";
  path_ = AwakePath::kPortal;
  return {};
}

std::string SleepInhibitor::HoldScreenSaver() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return "no session bus";
  const QDBusMessage reply =
      CallMethod(bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                 "org.freedesktop.ScreenSaver", "Inhibit",
                 {QString(kApplicationName), QString::fromStdString(reason_)});
  if (reply.type() != QDBusMessage::ReplyMessage) return ErrorOf(reply);
  if (reply.arguments().isEmpty()) return "no cookie in the answer";
  // The cookie is handed back to UnInhibit in Release.
  screensaver_cookie_ = reply.arguments().first().toUInt();
  path_ = AwakePath::kScreenSaver;
  return {};
}

void SleepInhibitor::Release() {
  switch (path_) {
    case AwakePath::kLogind:
      // Closing the duplicated descriptor ends logind's inhibition.
      logind_lock_.Reset();
      break;
    case AwakePath::kPortal:
      // The reply is not checked. The call can block for up to the call timeout.
      CallMethod(QDBusConnection::sessionBus(), "org.freedesktop.portal.Desktop",
                 QString::fromStdString(portal_request_), "org.freedesktop.portal.Request", "Close",
                 {});
      portal_request_.clear();
      break;
    case AwakePath::kScreenSaver:
      CallMethod(QDBusConnection::sessionBus(), "org.freedesktop.ScreenSaver",
                 "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "UnInhibit",
                 {QVariant::fromValue(screensaver_cookie_)});
      screensaver_cookie_ = 0;
      break;
    case AwakePath::kNone:
      break;
  }
  // path_ is reset whether or not the release calls succeeded.
  path_ = AwakePath::kNone;
}

}  // namespace korvex::desktop
