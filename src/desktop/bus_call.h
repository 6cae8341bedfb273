// One blocking D-Bus method call with a short timeout, so that a bus or service that does not
// answer never holds a batch up for long.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>

namespace korvex::desktop {

inline constexpr int kCallTimeoutMs = 3000;

// The reply, or an error message whose errorMessage() says what went wrong.
inline QDBusMessage CallMethod(const QDBusConnection& bus, const QString& service,
                               const QString& path, const QString& interface, const QString& method,
                               const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  call.setArguments(arguments);
  return QDBusConnection(bus).call(call, QDBus::Block, kCallTimeoutMs);
}

}  // namespace korvex::desktop
