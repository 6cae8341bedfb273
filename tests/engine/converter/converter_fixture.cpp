/*
 * Implements the shared converter fixture. NoticeLog keeps each terminate notice with the id of
 * the thread it arrived on, under a mutex, because notices come from worker threads. ConverterTest
 * loads the libraries from Root() in SetUp, captures engine log lines and builds tasks through
 * AddJob. WaitForRunEnd pumps the main thread's hand-offs while it waits. TearDown stops the run,
 * waits for it, clears the tasks and detaches the logger, in that order.
 */
#include "converter_fixture.h"

#include <chrono>
#include <filesystem>

#include "engine/library_loader.h"
#include "platform/main_thread.h"

namespace korvex::engine::testing {

void NoticeLog::Add(const TTerminateInfo& info) {
  std::lock_guard lock(mutex_);
  // The thread id lets tests check which thread raised each notice.
  notices_.push_back({info, std::this_thread::get_id()});
}

std::vector<Notice> NoticeLog::All() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callers can iterate without holding the lock.
  return notices_;
}

bool NoticeLog::RunEnded() const {
  std::lock_guard lock(mutex_);
  for (const Notice& notice : notices_)
    if (notice.info.TaskIndex == -1) return true;
  return false;
}

int NoticeLog::Count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(notices_.size());
}

std::vector<std::string> ConverterTest::TemporaryOutputs() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Root())) {
    const std::string name = entry.path().filename().string();
    // Temporary outputs are hidden files ending in ".part".
    if (name.front() == '.' && name.ends_with(".part")) names.push_back(name);
  }
  return names;
}

uintmax_t ConverterTest::WrittenSize(const std::string& name) const {
  for (const std::string& temporary : TemporaryOutputs()) {
    // For example, "a.avi" matches a temporary file such as ".a.avi.x.part". If no temporary file
    // matches, the finished file is measured, and file_size throws when that is missing too.
    if (temporary.rfind("." + name + ".", 0) == 0)
      return std::filesystem::file_size(Output(temporary));
  }
  return std::filesystem::file_size(Output(name));
}

void ConverterTest::SetUp() {
  TempEnvironment::SetUp();
  ASSERT_TRUE(converter.LoadAVLib(Root())) << converter.LastErrMsg();
  TEngineLogger::Instance().SetOnLog(
      [this](TEngineLogger*, uint32_t, TLogLevel, const std::string& text) {
        // Lines starting with "[" are the libraries' own and are left out.
        if (text.rfind("[", 0) == 0) return;  // the libraries' own lines
        std::lock_guard lock(log_mutex_);
        logged_.push_back(text);
      });
}

void ConverterTest::TearDown() {
  // Stop and the wait come first because ClearTasks is refused while the converter is working.
  converter.Stop(true);
  WaitForRunEnd(60);
  converter.ClearTasks();
  // Detached before the folder goes, so the lambda capturing this is not called after the test.
  TEngineLogger::Instance().SetOnLog(nullptr);
  TempEnvironment::TearDown();
}

std::string OptionText(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) {
    // The separator goes only between lines: {"a=1","b=2"} gives "a=1<CRLF>b=2", and an empty list
    // gives "".
    if (!text.empty()) text += "<CRLF>";
    text += line;
  }
  return text;
}

int ConverterTest::AddJob(fixtures::Sample sample, const std::string& name,
                          const std::string& output_text, const std::string& input_text,
                          bool hook) {
  TInputOptions input;
  input.ExtOptions = input_text;
  const int task = converter.AddTask(fixtures::SamplePath(sample), &input);
  EXPECT_GE(task, 0) << converter.LastErrMsg();
  // A refused task gets no output; its negative index is passed back unchanged.
  if (task < 0) return task;
  TOutputOptions output;
  output.ExtOptions = output_text;
  output.CustomHook = hook;
  EXPECT_TRUE(converter.SetOutputFile(task, Output(name), &output)) << converter.LastErrMsg();
  return task;
}

void ConverterTest::RecordNotices(std::function<void(const TTerminateInfo&)> also) {
  // Makes WaitForRunEnd also wait until the final notice has been recorded.
  recording_ = true;
  converter.SetOnTerminate([this, also](TCustomMediaConverter*, const TTerminateInfo& info) {
    if (also) also(info);
    // Recording last means a notice seen in the log has already had its `also` effects.
    notices.Add(info);  // last, so a recorded notice has had all its effects
  });
}

bool ConverterTest::WaitForRunEnd(int seconds) {
  // A converter that is not working, because it never started or its synchronous run is over,
  // counts as ended at once.
  if (!converter.Working()) return true;
  // AllDone can hold before the final notice, which runs on its own thread, has been recorded;
  // polls every 2 ms while pumping.
  return platform::MainThread::WaitPumping(
      [this] { return converter.AllDone() && (!recording_ || notices.RunEnded()); },
      std::chrono::seconds(seconds), std::chrono::milliseconds(2));
}

std::vector<std::string> ConverterTest::LoggedLines() const {
  std::lock_guard lock(log_mutex_);
  return logged_;
}

}  // namespace korvex::engine::testing
