// Ctrl+C (SIGINT), SIGTERM and SIGHUP while a batch lasts. The first one asks the batch to
// stop: the running file is ended so that it stays playable. A second one ends the program at
// once, with status 1, after the work that must not outlive it: no partial file stays behind.
#pragma once

#include <functional>
#include <thread>

namespace korvex::tools {

class StopSignals {
 public:
  // `before_exit` runs on a thread of its own when a second signal ends the program; `on_stop`,
  // when given, on the same thread at the first signal.
  explicit StopSignals(std::function<void()> before_exit, std::function<void()> on_stop = nullptr);
  // Gives the signals their previous handlers back.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // True once a signal has come.
  bool Asked() const;

 private:
  void Watch();

  std::function<void()> before_exit_;
  std::function<void()> on_stop_;
  std::thread watcher_;
};

}  // namespace korvex::tools
