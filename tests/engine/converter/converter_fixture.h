// What the converter tests share: a folder of their own with the converter's libraries
// loaded, tasks made from sample files, a thread-safe record of the run's notices, and a
// wait for the end of a run that keeps the main thread's hand-offs running.
#pragma once

#include <atomic>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/converter/media_converter.h"
#include "engine/engine_logger.h"
#include "fixtures/sample_media.h"
#include "support/temp_environment.h"

namespace korvex::engine::testing {

// One OnTerminate as it arrived.
struct Notice {
  TTerminateInfo info;
  std::thread::id thread;
};

// Collects the notices of a run from any thread.
class NoticeLog {
 public:
  void Add(const TTerminateInfo& info);
  std::vector<Notice> All() const;
  bool RunEnded() const;  // the final notice (task index -1) has come
  int Count() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Notice> notices_;
};

class ConverterTest : public korvex::testing::TempEnvironment {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Output(const std::string& name) const { return Root() + "/" + name; }
  // The hidden temporary files ("....part") in the outputs' folder: what outputs are written
  // as until they are done.
  std::vector<std::string> TemporaryOutputs() const;
  // The bytes written so far for Output(name): of its temporary file while it is written.
  uintmax_t WrittenSize(const std::string& name) const;

  // A task converting `sample` into Output(name) with the option text of each side
  // ("key=value" lines joined by "<CRLF>"); `hook` asks for the per-frame hook. Fails the
  // test when the converter refuses it; returns the task's index.
  int AddJob(fixtures::Sample sample, const std::string& name, const std::string& output_text,
             const std::string& input_text = "", bool hook = false);

  // Records every notice into `notices`; `also` runs first, on the notice's thread.
  void RecordNotices(std::function<void(const TTerminateInfo&)> also = nullptr);
  // Waits (pumping the main thread's hand-offs) until the run has ended and, when notices
  // are recorded, its final notice has been recorded; false after
  // `seconds`.
  bool WaitForRunEnd(int seconds = 60);

  // Engine log lines of the converter (not the libraries' own lines), from any thread.
  std::vector<std::string> LoggedLines() const;

  TMediaConverter converter;
  NoticeLog notices;

 private:
  bool recording_ = false;
  mutable std::mutex log_mutex_;
  std::vector<std::string> logged_;
};

// Lines joined by "<CRLF>", as the option records take them.
std::string OptionText(std::initializer_list<std::string> lines);

// The quick video job of most tests: MPEG-4 in AVI at a high quality, so that painted
// colours survive encoding.
inline constexpr const char* kAviJob = "f=avi<CRLF>vcodec=mpeg4<CRLF>qscale=2<CRLF>an=1";

}  // namespace korvex::engine::testing
