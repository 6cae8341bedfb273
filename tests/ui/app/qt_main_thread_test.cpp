// With the Qt hooks installed, the GUI thread serves a worker's hand-offs from its event loop,
// and the engine's waits on the GUI thread keep Qt's events flowing.
#include "ui/app/qt_main_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "platform/main_thread.h"

namespace korvex::ui {
namespace {

using platform::MainThread;

// Runs `work` on a worker thread while the GUI thread runs an event loop, and tells whether
// the worker finished while the loop ran. Either way the worker has ended on return.
bool FinishedDuringEventLoop(const std::function<void()>& work) {
  QEventLoop loop;
  std::atomic<bool> finished = false;
  std::thread worker([&] {
    work();
    finished = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // Only a guard against hanging for ever should the hand-offs never be served.
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  loop.exec();
  const bool in_loop = finished;
  MainThread::WaitPumping([&] { return finished.load(); });
  worker.join();
  return in_loop;
}

TEST(QtMainThreadTest, TheEventLoopServesAWorkersHandOffs) {
  QtMainThread hooks;
  constexpr int kHandOffs = 20;
  int on_main = 0;
  EXPECT_TRUE(FinishedDuringEventLoop([&] {
    for (int i = 0; i < kHandOffs; ++i) {
      MainThread::Run([&] { on_main += MainThread::IsMainThread() ? 1 : 0; });
    }
  })) << "the worker's hand-offs were not served";
  EXPECT_EQ(on_main, kHandOffs);
}

TEST(QtMainThreadTest, AWaitOnTheGuiThreadProcessesQtEvents) {
  QtMainThread hooks;
  bool fired = false;
  QTimer::singleShot(0, [&] { fired = true; });
  EXPECT_TRUE(MainThread::WaitPumping([&] { return fired; }, std::chrono::seconds(60)));
}

// The event loop that runs a hand-off goes on with the other events after it. A wait inside
// the hand-off must not dispatch them a level deeper, where a command started by one of them
// could wait for the very thread whose hand-off lies beneath it.
TEST(QtMainThreadTest, AHandOffRunByTheEventLoopDispatchesNoEventsBeneathIt) {
  QtMainThread hooks;
  bool fired = false;
  bool fired_beneath = false;
  EXPECT_TRUE(FinishedDuringEventLoop([&] {
    MainThread::Run([&] {
      QTimer::singleShot(0, [&] { fired = true; });
      MainThread::Pump();
      fired_beneath = fired;
    });
  }));
  EXPECT_FALSE(fired_beneath);
  QCoreApplication::processEvents();
  EXPECT_TRUE(fired);
}

TEST(QtMainThreadTest, RemovesItsHooksWhenDestroyed) {
  { QtMainThread hooks; }
  bool fired = false;
  QTimer::singleShot(0, [&] { fired = true; });
  MainThread::Pump();
  EXPECT_FALSE(fired);
  QCoreApplication::processEvents();
  EXPECT_TRUE(fired);
}

}  // namespace
}  // namespace korvex::ui
