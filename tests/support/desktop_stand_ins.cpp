/*
 * Runs fake desktop services on their own thread, each one answering D-Bus calls on the private
 * buses and noting what it was asked in a shared StandInRecord. DesktopStandIns owns the record
 * and a StandInThread, which opens its own named bus connections, registers a VirtualService for
 * each chosen service and then runs an event loop until the destructor stops it. Every handler
 * takes the record's mutex before changing it, because tests read the record from another thread.
 * logind's Inhibit hands out the write end of a pipe, and OpenLocks finds out through the read
 * ends that were kept which locks are still held.
 */
#include "support/desktop_stand_ins.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QSemaphore>
#include <QThread>
#include <QVariantMap>
#include <functional>

namespace korvex::testing {

namespace {

using Handler = std::function<bool(const QDBusMessage&, const QDBusConnection&)>;

// Answers every call on its path (and below it) with a handler.
class VirtualService : public QDBusVirtualObject {
 public:
  // Sends every message that reaches its registered path to one handler.
  explicit VirtualService(Handler handler) : handler_(std::move(handler)) {}
  // An empty string, so no interfaces are described to callers.
  QString introspect(const QString&) const override { return {}; }
  // The handler returns false for a call it does not know, which leaves that message unhandled.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    return handler_(message, connection);
  }

 private:
  Handler handler_;
};

}  // namespace

// The launcher-entry listener needs a slot.
class LauncherListener : public QObject {
  Q_OBJECT

 public:
  explicit LauncherListener(StandInRecord& record) : record_(record) {}

 public Q_SLOTS:
  // A property left out of the signal keeps its value from the record's defaults: -1 for progress
  // and count, false for the visibility flags.
  void Update(const QString& app_uri, const QVariantMap& properties) {
    LauncherUpdate update;
    update.app_uri = app_uri;
    update.progress = properties.value("progress", -1.0).toDouble();
    update.progress_visible = properties.value("progress-visible").toBool();
    update.count = properties.value("count", -1).toLongLong();
    update.count_visible = properties.value("count-visible").toBool();
    std::lock_guard lock(record_.mutex);
    record_.launcher_updates.push_back(update);
  }

 private:
  StandInRecord& record_;
};

class StandInThread : public QThread {
 public:
  StandInThread(DesktopStandIns::Services services, StandInRecord& record)
      : services_(services), record_(record) {}

  // Blocks until run() has registered every service, so that callers see them on the buses when
  // the constructor returns.
  void WaitUntilReady() { ready_.acquire(); }

  // connectToBus with the name run() chose gives back that thread's open connection, so the signal
  // leaves from the same sender as the notification server.
  void InvokeAction(uint id, const QString& action) {
    QDBusMessage signal = QDBusMessage::createSignal(
        "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
    signal << id << action;
    QDBusConnection::connectToBus(QDBusConnection::SessionBus, session_name_).send(signal);
  }

 protected:
  void run() override {
    static int serial = 0;
    const QString suffix = QString::number(++serial);
    session_name_ = "korvex-stand-in-session-" + suffix;
    system_name_ = "korvex-stand-in-system-" + suffix;
    {
      QDBusConnection session =
          QDBusConnection::connectToBus(QDBusConnection::SessionBus, session_name_);
      QDBusConnection system =
          QDBusConnection::connectToBus(QDBusConnection::SystemBus, system_name_);
      // Holds the registered objects until exec() returns, since the connections keep only raw
      // pointers to them.
      std::vector<std::unique_ptr<QObject>> objects;
      const auto add = [&](QDBusConnection& bus, const char* service, const char* path,
                           Handler handler, bool subtree) {
        auto object = std::make_unique<VirtualService>(std::move(handler));
        // Only the portal is registered with SubPath, so that calls on the request handles below
        // its path reach it as well.
        bus.registerVirtualObject(path, object.get(),
                                  subtree ? QDBusConnection::SubPath : QDBusConnection::SingleNode);
        bus.registerService(service);
        objects.push_back(std::move(object));
      };
      if (services_.logind)
        add(
            system, "org.freedesktop.login1", "/org/freedesktop/login1",
            [this](const QDBusMessage& m, const QDBusConnection& c) { return Logind(m, c); },
            false);
      if (services_.portal)
        add(
            session, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
            [this](const QDBusMessage& m, const QDBusConnection& c) { return Portal(m, c); }, true);
      if (services_.screensaver)
        add(
            session, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
            [this](const QDBusMessage& m, const QDBusConnection& c) { return ScreenSaver(m, c); },
            false);
      if (services_.notifications)
        add(
            session, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
            [this](const QDBusMessage& m, const QDBusConnection& c) { return Notify(m, c); },
            false);
      // The listener is made on this thread, so its slot runs in this thread's event loop.
      LauncherListener listener(record_);
      session.connect(QString(), "/com/korvexsoft/VideoConverter/LauncherEntry",
                      "com.canonical.Unity.LauncherEntry", "Update", &listener,
                      SLOT(Update(QString, QVariantMap)));
      // Released only after every registration, so WaitUntilReady cannot return while a service is
      // still missing.
      ready_.release();
      // Runs until quit() from the destructor.
      exec();
      for (const char* service : {"org.freedesktop.portal.Desktop", "org.freedesktop.ScreenSaver",
                                  "org.freedesktop.Notifications"})
        session.unregisterService(service);
      system.unregisterService("org.freedesktop.login1");
    }
    QDBusConnection::disconnectFromBus(session_name_);
    QDBusConnection::disconnectFromBus(system_name_);
  }

 private:
  // Records the call's arguments as strings, then replies with the write end of a new pipe and
  // keeps the read end in the record for OpenLocks.
  bool Logind(const QDBusMessage& call, const QDBusConnection& bus) {
    if (call.member() != "Inhibit") return false;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    QStringList arguments;
    for (const QVariant& argument : call.arguments()) arguments << argument.toString();
    {
      std::lock_guard lock(record_.mutex);
      record_.logind_inhibits.push_back(arguments);
      record_.lock_read_ends.push_back(ends[0]);
    }
    // The reply carries a copy of the write end; ours goes at once, so that the lock is open
    // exactly while its holder keeps its copy.
    const QDBusUnixFileDescriptor lock(ends[1]);
    ::close(ends[1]);
    bus.send(call.createReply(QVariant::fromValue(lock)));
    return true;
  }

  // Each Inhibit gets a handle path numbered by the count of inhibits so far: the second one gets
  // ".../request/korvex/2". Close is counted whatever path it was sent to.
  bool Portal(const QDBusMessage& call, const QDBusConnection& bus) {
    std::lock_guard lock(record_.mutex);
    if (call.interface() == "org.freedesktop.portal.Inhibit" && call.member() == "Inhibit") {
      // Argument 1 of the portal's Inhibit is its flags.
      record_.portal_flags.push_back(call.arguments().value(1).toUInt());
      const QString handle = "/org/freedesktop/portal/desktop/request/korvex/" +
                             QString::number(record_.portal_flags.size());
      bus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(handle))));
      return true;
    }
    if (call.interface() == "org.freedesktop.portal.Request" && call.member() == "Close") {
      ++record_.portal_closes;
      bus.send(call.createReply());
      return true;
    }
    return false;
  }

  // Cookies are 1000 plus the count of inhibits so far, so the first Inhibit gets 1001. UnInhibit
  // records the cookie it was given, so tests can match it against the cookie that was handed out.
  bool ScreenSaver(const QDBusMessage& call, const QDBusConnection& bus) {
    std::lock_guard lock(record_.mutex);
    if (call.member() == "Inhibit") {
      const uint cookie = 1000 + static_cast<uint>(++record_.screensaver_inhibits);
      bus.send(call.createReply(QVariant::fromValue(cookie)));
      return true;
    }
    if (call.member() == "UnInhibit") {
      record_.screensaver_uninhibits.push_back(call.arguments().value(0).toUInt());
      bus.send(call.createReply());
      return true;
    }
    return false;
  }

  // Reads app_name, summary, body and actions from their positions in the notification spec's
  // Notify arguments. Each notification gets the next id (1 for the first), and replaces_id is not
  // looked at.
  bool Notify(const QDBusMessage& call, const QDBusConnection& bus) {
    if (call.member() != "Notify") return false;
    const QVariantList arguments = call.arguments();
    StandInNotification shown;
    shown.app_name = arguments.value(0).toString();
    shown.summary = arguments.value(3).toString();
    shown.body = arguments.value(4).toString();
    shown.actions = arguments.value(5).toStringList();
    {
      std::lock_guard lock(record_.mutex);
      shown.id = static_cast<uint>(record_.notifications.size()) + 1;
      record_.notifications.push_back(shown);
    }
    bus.send(call.createReply(QVariant::fromValue(shown.id)));
    return true;
  }

  // Which services run() registers.
  DesktopStandIns::Services services_;
  StandInRecord& record_;
  // Released once by run() after registration.
  QSemaphore ready_;
  QString session_name_;
  QString system_name_;
};

// record_ is declared before thread_, so it exists before the thread that holds a reference to it
// is made.
DesktopStandIns::DesktopStandIns(Services services)
    : record_(std::make_unique<StandInRecord>()),
      thread_(std::make_unique<StandInThread>(services, *record_)) {
  thread_->start();
  thread_->WaitUntilReady();
}

// The thread is stopped first, so no handler can still add read ends while they are closed.
DesktopStandIns::~DesktopStandIns() {
  thread_->quit();
  thread_->wait();
  std::lock_guard lock(record_->mutex);
  for (const int end : record_->lock_read_ends) ::close(end);
}

// poll with a zero timeout never blocks. A lock counts as open unless its read end reports a
// hang-up, which it does only once every copy of the write end is closed.
int DesktopStandIns::OpenLocks() const {
  std::lock_guard lock(record_->mutex);
  int open = 0;
  for (const int end : record_->lock_read_ends) {
    pollfd watched{end, POLLIN, 0};
    // A pipe whose every write end is closed reports a hang-up.
    if (::poll(&watched, 1, 0) == 0 || !(watched.revents & POLLHUP)) ++open;
  }
  return open;
}

void DesktopStandIns::InvokeAction(uint id, const QString& action) const {
  thread_->InvokeAction(id, action);
}

}  // namespace korvex::testing

#include "desktop_stand_ins.moc"
