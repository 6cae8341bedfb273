// With the Qt hooks installed, the GUI thread serves a worker's hand-offs from its event loop,
// and the engine's waits on the GUI thread keep Qt's events flowing.
#include "ui/qt_main_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/main_thread.h"

namespace korvex::ui {
namespace {

using platform::MainThread;

TEST(QtMainThreadTest, TheEventLoopServesAWorkersHandOffs) {
  QtMainThread hooks;
  QEventLoop loop;
  constexpr int kHandOffs = 20;
  int on_main = 0;
  std::atomic<bool> finished = false;
  std::thread worker([&] {
    for (int i = 0; i < kHandOffs; ++i) {
      MainThread::Run([&] { on_main += MainThread::IsMainThread() ? 1 : 0; });
    }
    finished = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // Only a guard against hanging for ever should the hand-offs never be served.
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  loop.exec();
  ASSERT_TRUE(finished) << "the worker's hand-offs were not served";
  worker.join();
  EXPECT_EQ(on_main, kHandOffs);
}

TEST(QtMainThreadTest, AWaitOnTheGuiThreadProcessesQtEvents) {
  QtMainThread hooks;
  bool fired = false;
  QTimer::singleShot(0, [&] { fired = true; });
  EXPECT_TRUE(MainThread::WaitPumping([&] { return fired; }, std::chrono::seconds(60)));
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
