// The short-lived threads that deliver termination notices in threaded runs. Each notice runs
// on a thread of its own, so a handler never blocks a worker and never runs on the main
// thread; the notices are delivered one after another in the order they were raised, so a
// run's notices for its tasks always come before its final notice.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace korvex::engine {

class NotificationThreads {
 public:
  NotificationThreads() = default;
  // Waits for every notice still to be delivered.
  ~NotificationThreads();
  NotificationThreads(const NotificationThreads&) = delete;
  NotificationThreads& operator=(const NotificationThreads&) = delete;

  // Starts a thread that runs `deliver` once every notice launched before has been delivered.
  // An exception thrown by `deliver` ends only that thread.
  void Launch(std::function<void()> deliver);

  // Waits until every launched notice has been delivered and its thread has ended; on the
  // main thread it keeps running the main thread's hand-offs meanwhile. Not to be called from
  // a notice itself.
  void WaitAll();

 private:
  struct Notice {
    std::thread thread;
    bool done = false;  // guarded by mutex_
  };
  void JoinFinished();  // with mutex_ not held

  std::mutex mutex_;
  std::condition_variable turn_;
  uint64_t launched_ = 0;      // guarded by mutex_
  uint64_t delivered_ = 0;     // guarded by mutex_
  std::list<Notice> notices_;  // guarded by mutex_ (the list; each thread is joined once)
};

}  // namespace korvex::engine
