// The preview of encoded frames: to the preview-bitmap handler or to the built-in window,
// throttled to one every 0.1 s per task, and stopped for a task whose window was closed.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>

#include "converter_fixture.h"
#include "engine/converter/previewer.h"
#include "platform/main_thread.h"

namespace korvex::engine::testing {
namespace {

using fixtures::Sample;
using Clock = std::chrono::steady_clock;

// Windows that remember what they showed; the first closes itself after a number of
// pictures. The records outlive the windows, which the previewers free after the run.
class FakeWindows : public PreviewWindowFactory {
 public:
  struct Record {
    int width = 0, height = 0;
    int close_after = 0;
    bool closed = false;
    std::vector<std::string> captions;
  };
  struct Window : PreviewWindow {
    explicit Window(std::shared_ptr<Record> r) : record(std::move(r)) {}
    bool Closed() const override { return record->closed; }
    void Show(const Bitmap24& picture, const std::string& caption) override {
      EXPECT_TRUE(platform::MainThread::IsMainThread());
      EXPECT_EQ(picture.Width(), record->width);
      record->captions.push_back(caption);
      if (record->close_after > 0 &&
          static_cast<int>(record->captions.size()) >= record->close_after)
        record->closed = true;
    }
    std::shared_ptr<Record> record;
  };

  std::unique_ptr<PreviewWindow> CreatePreviewWindow(int width, int height) override {
    EXPECT_TRUE(platform::MainThread::IsMainThread());
    auto record = std::make_shared<Record>();
    record->width = width;
    record->height = height;
    record->close_after = records.empty() ? close_first_after : 0;
    records.push_back(record);
    return std::make_unique<Window>(record);
  }

  int close_first_after = 0;
  std::vector<std::shared_ptr<Record>> records;  // main thread
};

class PreviewTest : public ConverterTest {
 protected:
  void TearDown() override {
    ConverterTest::TearDown();
    SetPreviewWindowFactory(nullptr);
  }
};

// With both kinds asked for, only the handler gets pictures: at the output size, on the main
// thread, with rising frame numbers and times.
TEST_F(PreviewTest, BitmapHandlerTakesPrecedenceOverTheWindow) {
  FakeWindows windows;
  SetPreviewWindowFactory(&windows);
  converter.SetPreview(true);
  converter.SetPreviewBitmap(true);
  std::vector<TPreviewInfo> previews;
  converter.SetOnPreviewBitmap([&](TCustomMediaConverter*, const TPreviewInfo& info) {
    EXPECT_TRUE(platform::MainThread::IsMainThread());
    EXPECT_EQ(info.Bitmap->Width(), 160);
    EXPECT_EQ(info.Bitmap->Height(), 120);
    previews.push_back(info);
  });
  RecordNotices();
  AddJob(Sample::kAviMpeg4Mp3, "small.avi", std::string(kAviJob) + "<CRLF>s=160x120", "re=1");
  converter.StartTask(1);
  ASSERT_TRUE(WaitForRunEnd());

  EXPECT_TRUE(windows.records.empty());
  ASSERT_GE(previews.size(), 5u);
  EXPECT_EQ(previews.front().FrameNumber, 1);
  for (size_t i = 1; i < previews.size(); ++i) {
    EXPECT_GT(previews[i].FrameNumber, previews[i - 1].FrameNumber);
    EXPECT_GT(previews[i].PTS, previews[i - 1].PTS);
    EXPECT_EQ(previews[i].TaskIndex, 0);
  }
}

// Two previews of a task are at least 0.1 s apart. The handler runs on the worker here, right
// after the throttle read the clock; the margin allows for the worker being preempted.
TEST_F(PreviewTest, PreviewsAreATenthOfASecondApart) {
  converter.SetPreviewBitmap(true);
  converter.SetTriggerEventInMainThread(false);
  std::vector<Clock::time_point> times;
  converter.SetOnPreviewBitmap(
      [&](TCustomMediaConverter*, const TPreviewInfo&) { times.push_back(Clock::now()); });
  AddJob(Sample::kAviMpeg4Mp3, "a.avi", kAviJob, "re=1");
  converter.StartTask(1);
  ASSERT_TRUE(WaitForRunEnd());
  ASSERT_GE(times.size(), 10u);  // two seconds of pictures
  EXPECT_LE(times.size(), 21u);
  for (size_t i = 1; i < times.size(); ++i)
    EXPECT_GE(times[i] - times[i - 1], std::chrono::milliseconds(95)) << i;
}

// The window shows each task's pictures with their time as caption; closing it stops the
// previews of that task only.
TEST_F(PreviewTest, ClosedWindowStopsOnlyItsTask) {
  FakeWindows windows;
  windows.close_first_after = 3;
  SetPreviewWindowFactory(&windows);
  converter.SetPreview(true);
  for (const char* name : {"a.avi", "b.avi"}) AddJob(Sample::kAviMpeg4Mp3, name, kAviJob, "re=1");
  converter.StartTask(2);
  ASSERT_TRUE(WaitForRunEnd());

  ASSERT_EQ(windows.records.size(), 2u);
  const FakeWindows::Record& closed = *windows.records[0];
  const FakeWindows::Record& open = *windows.records[1];
  EXPECT_EQ(closed.captions.size(), 3u);
  EXPECT_GE(open.captions.size(), 10u);  // two seconds of pictures
  EXPECT_EQ(open.width, 320);
  EXPECT_EQ(open.height, 240);
  EXPECT_EQ(closed.captions.front().substr(0, 9), "00:00:00.");
  EXPECT_EQ(open.captions.back().substr(0, 7), "00:00:0");
}

// The setting may change while a task runs, even from the preview handler itself, while the
// worker waits for it: switched off, the previews end there.
TEST_F(PreviewTest, SwitchedOffFromItsOwnHandler) {
  converter.SetPreviewBitmap(true);
  int previews = 0;
  converter.SetOnPreviewBitmap([&](TCustomMediaConverter* sender, const TPreviewInfo&) {
    if (++previews == 3) static_cast<TMediaConverter*>(sender)->SetPreviewBitmap(false);
  });
  RecordNotices();
  AddJob(Sample::kAviMpeg4Mp3, "a.avi", kAviJob, "re=1");
  converter.StartTask(1);
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_EQ(previews, 3);
  EXPECT_TRUE(notices.All().front().info.Finished);
}

// Without a window factory the window counts as closed at once; the conversion goes on.
TEST_F(PreviewTest, NoWindowsNoPreview) {
  converter.SetPreview(true);
  RecordNotices();
  AddJob(Sample::kMkvVideoOnly, "a.avi", kAviJob);
  converter.StartTask(1);
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(notices.All().front().info.Finished);
}

}  // namespace
}  // namespace korvex::engine::testing
