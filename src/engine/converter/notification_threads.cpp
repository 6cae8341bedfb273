/*
 * Delivers notices one at a time in launch order, each on its own thread: Launch hands out
 * consecutive tickets, and each thread waits until delivered_ reaches its ticket, then advances
 * it. Finished threads are joined on the next Launch or at the end of WaitAll.
 */
#include "engine/converter/notification_threads.h"

#include <vector>

#include "platform/main_thread.h"

namespace korvex::engine {

NotificationThreads::~NotificationThreads() { WaitAll(); }

void NotificationThreads::Launch(std::function<void()> deliver) {
  JoinFinished();
  std::lock_guard lock(mutex_);
  const uint64_t ticket = launched_++;
  // A list element keeps its address while others are added or erased, so the thread may hold this
  // reference until it sets done.
  Notice& notice = notices_.emplace_back();
  notice.thread = std::thread([this, ticket, &notice, deliver = std::move(deliver)] {
    {
      std::unique_lock wait_lock(mutex_);
      // Ticket 2, for example, waits here until notices 0 and 1 have both run.
      turn_.wait(wait_lock, [&] { return delivered_ == ticket; });
    }
    try {
      deliver();
    } catch (...) {
      // A handler's failure ends its own notice only.
    }
    {
      std::lock_guard done_lock(mutex_);
      ++delivered_;
      notice.done = true;
    }
    turn_.notify_all();
  });
}

void NotificationThreads::JoinFinished() {
  std::vector<std::thread> finished;
  {
    std::lock_guard lock(mutex_);
    for (auto it = notices_.begin(); it != notices_.end();) {
      if (!it->done) {
        ++it;
        continue;
      }
      finished.push_back(std::move(it->thread));
      it = notices_.erase(it);
    }
  }
  for (std::thread& thread : finished) thread.join();
}

void NotificationThreads::WaitAll() {
  const auto all_delivered = [this] {
    std::lock_guard lock(mutex_);
    return delivered_ == launched_;
  };
  if (platform::MainThread::IsMainThread())
    platform::MainThread::WaitPumping(all_delivered, std::chrono::milliseconds::max(),
                                      std::chrono::milliseconds(2));
  else {
    std::unique_lock lock(mutex_);
    turn_.wait(lock, [this] { return delivered_ == launched_; });
  }
  JoinFinished();
}

}  // namespace korvex::engine
