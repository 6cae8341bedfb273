/*
 * Runs two pieces of work at once, one on a helper thread started on the first call and one on the
 * caller, and returns when both have ended. A job pointer and a done flag under one mutex and
 * condition variable carry each hand-off; the destructor sets quit and joins.
 */
#include "engine/converter/row_splitter.h"

namespace korvex::engine {

RowSplitter::~RowSplitter() {
  if (!helper_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  helper_.join();
}

void RowSplitter::Run(const std::function<void()>& on_helper, const std::function<void()>& here) {
  // Counted once per process; with one core both jobs run in order on the caller.
  static const bool spare_core = std::thread::hardware_concurrency() > 1;
  if (!spare_core) {
    on_helper();
    here();
    return;
  }
  if (!helper_.joinable()) helper_ = std::thread([this] { Serve(); });
  {
    std::lock_guard lock(mutex_);
    job_ = &on_helper;
    job_done_ = false;
  }
  changed_.notify_all();
  here();
  std::unique_lock lock(mutex_);
  // Waiting here keeps job_, which points at the caller's argument, valid while the helper runs
  // it.
  changed_.wait(lock, [this] { return job_done_; });
  job_ = nullptr;
}

void RowSplitter::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return quit_ || (job_ && !job_done_); });
    if (quit_) return;
    const std::function<void()>* job = job_;
    lock.unlock();
    (*job)();
    lock.lock();
    job_done_ = true;
    changed_.notify_all();
  }
}

}  // namespace korvex::engine
