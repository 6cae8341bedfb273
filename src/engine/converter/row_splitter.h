// Shares a picture conversion between the calling thread and one helper thread of its own,
// so that the colour conversions of the hook take half as long on a machine with a core to
// spare. On a single-core machine both halves run on the caller.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace korvex::engine {

class RowSplitter {
 public:
  RowSplitter() = default;
  // Ends and joins the helper.
  ~RowSplitter();
  RowSplitter(const RowSplitter&) = delete;
  RowSplitter& operator=(const RowSplitter&) = delete;

  // Runs `on_helper` on the helper thread and `here` on this one; returns when both have run.
  // Neither may throw.
  void Run(const std::function<void()>& on_helper, const std::function<void()>& here);

 private:
  void Serve();

  std::thread helper_;  // started on first use
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void()>* job_ = nullptr;  // guarded by mutex_
  bool job_done_ = false;                       // guarded by mutex_
  bool quit_ = false;                           // guarded by mutex_
};

}  // namespace korvex::engine
