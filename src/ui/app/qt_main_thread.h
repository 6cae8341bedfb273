// Connects platform::MainThread to Qt's event loop. While an object of this class lives:
// - a hand-off from a worker thread posts a queued call of MainThread::Pump() to the
//   application object, so the GUI thread serves it from its event loop (modal loops included);
// - MainThread::Pump() also processes pending window events, so that windows keep painting
//   while the engine waits on the GUI thread (MainThread::WaitPumping).
// Create it on the GUI thread after the QApplication, and destroy it after every engine thread
// that may hand work over has ended.
#pragma once

namespace korvex::ui {

class QtMainThread {
 public:
  QtMainThread();
  ~QtMainThread();
  QtMainThread(const QtMainThread&) = delete;
  QtMainThread& operator=(const QtMainThread&) = delete;
};

}  // namespace korvex::ui
