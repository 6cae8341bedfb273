#include "ui/app/qt_main_thread.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/main_thread.h"

namespace korvex::ui {

namespace {

// GUI thread only. True while events are being dispatched on behalf of a pump: by the event
// loop that runs a posted Pump(), or by the window pump itself. A pump inside must not
// dispatch again, or each hand-off could nest one event loop deeper than the last, and a
// handler run by a hand-off could find itself waited for by a command started beneath it.
bool dispatching = false;

void PumpFromEventLoop() {
  const bool outer = dispatching;
  dispatching = true;
  platform::MainThread::Pump();
  dispatching = outer;
}

void ProcessWindowEvents() {
  if (dispatching) return;
  dispatching = true;
  // A wait of the engine is no place to start new commands: the user's input stays queued
  // until the wait is over, while painting, timers and posted calls go on.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  dispatching = false;
}

}  // namespace

QtMainThread::QtMainThread() {
  platform::MainThread::MakeCurrentThreadMain();
  platform::MainThread::SetWakeUp([] {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &PumpFromEventLoop,
                              Qt::QueuedConnection);
  });
  platform::MainThread::SetWindowPump(&ProcessWindowEvents);
}

QtMainThread::~QtMainThread() {
  platform::MainThread::SetWakeUp({});
  platform::MainThread::SetWindowPump({});
}

}  // namespace korvex::ui
