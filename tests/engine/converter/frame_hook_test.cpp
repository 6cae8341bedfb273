// The per-frame hook: what the handler sees, what reaches the encoded file, and how a handler
// stops the hook, declines a frame or fails.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>

#include "converter_fixture.h"
#include "engine/converter/hook_step.h"
#include "engine/frame_hooks/frame_hook_modules.h"
#include "engine/library_objects.h"
#include "fixtures/decoded_media.h"

namespace korvex::engine::testing {
namespace {

using fixtures::Sample;

struct Box {
  int left, top, side;
};

void PaintRed(Bitmap24& bitmap, const Box& box) {
  for (int y = box.top; y < box.top + box.side; ++y)
    for (int x = box.left; x < box.left + box.side; ++x) bitmap.SetPixel(x, y, 255, 0, 0);
}

bool IsRed(fixtures::Rgb pixel) { return pixel.r > 180 && pixel.g < 80 && pixel.b < 80; }

bool RedBoxIn(const std::string& path, int frame_index, const Box& box) {
  const fixtures::RgbPicture picture = fixtures::DecodePicture(path, frame_index);
  return IsRed(picture.At(box.left + box.side / 2, box.top + box.side / 2));
}

class FrameHookTest : public ConverterTest {};

// Frame numbers count from 1. Frame 5 is painted but declined (Update False), frame 8's
// handler fails after painting, frame 10 asks to stop: the hook is never called again and
// frames 11 on are encoded as decoded.
TEST_F(FrameHookTest, HandlerDeclinesFailsAndStops) {
  const Box box{16, 200, 32};  // black in every frame of the sample
  std::vector<int32_t> numbers;
  std::vector<int64_t> times;
  converter.SetOnCustomHook([&](TCustomMediaConverter*, THookInfo* info) {
    numbers.push_back(info->FrameNumber);
    times.push_back(info->PTS);
    EXPECT_EQ(info->Bitmap->Width(), 320);
    EXPECT_EQ(info->Bitmap->Height(), 240);
    EXPECT_TRUE(info->Update);
    EXPECT_FALSE(info->StopHook);
    // Drawing code takes the canvas lock, which the converter already holds around the call.
    const std::lock_guard canvas(info->Bitmap->Canvas());
    PaintRed(*info->Bitmap, box);
    if (info->FrameNumber == 5) info->Update = false;
    if (info->FrameNumber == 8) throw std::runtime_error("paint failed");
    if (info->FrameNumber == 10) info->StopHook = true;
  });
  RecordNotices();
  AddJob(Sample::kAviMpeg4Mp3, "hooked.avi", kAviJob, "", true);
  converter.StartTask(1);
  ASSERT_TRUE(WaitForRunEnd());
  ASSERT_TRUE(notices.All().front().info.Finished);

  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
  EXPECT_EQ(times[1] - times[0], 40'000);
  const std::set<int> unpainted = {4, 7};  // frames 5 and 8
  const std::string output = Output("hooked.avi");
  for (int index : {0, 3, 4, 5, 7, 8, 9, 10, 11, 30, 49})
    EXPECT_EQ(RedBoxIn(output, index, box), index <= 9 && !unpainted.count(index))
        << "frame index " << index;
  const std::vector<std::string> lines = LoggedLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Error occurs OnCustomHook: paint failed"), 1);
}

// A 720x576 4:2:0 source: the handler gets the whole picture, and its square comes back
// into the frame's own format, where the encoded file still shows it.
TEST_F(FrameHookTest, PaintedSquareReachesTheEncodedPicture) {
  const Box box{400, 100, 64};  // on the blue bar
  int hooked = 0;
  converter.SetOnCustomHook([&](TCustomMediaConverter*, THookInfo* info) {
    ASSERT_EQ(info->Bitmap->Width(), 720);
    ASSERT_EQ(info->Bitmap->Height(), 576);
    ASSERT_EQ(info->Bitmap->Stride(), 2160);
    PaintRed(*info->Bitmap, box);
    ++hooked;
  });
  AddJob(Sample::kTsPal, "square.avi", "f=avi<CRLF>vcodec=mpeg4<CRLF>qscale=2", "", true);
  converter.StartTask(0);
  EXPECT_EQ(hooked, 25);

  const std::string output = Output("square.avi");
  const fixtures::RgbPicture picture = fixtures::DecodePicture(output, 12);
  ASSERT_EQ(picture.width, 720);
  EXPECT_TRUE(IsRed(picture.At(432, 132)));
  EXPECT_TRUE(IsRed(picture.At(box.left + 2, box.top + 2)));
  // Around the square the picture is the source's: the blue bar, and the green bar beside it.
  const fixtures::Rgb beside = picture.At(box.left + box.side + 8, 132);
  EXPECT_GT(beside.b, 180);
  EXPECT_LT(beside.r, 80);
  EXPECT_GT(picture.At(300, 132).g, 180);
}

// Without a handler assigned, a task that asked for the hook encodes its frames untouched.
TEST_F(FrameHookTest, NoHandlerNoChange) {
  AddJob(Sample::kMkvVideoOnly, "plain.avi", kAviJob, "", true);
  converter.StartTask(0);
  const fixtures::RgbPicture picture = fixtures::DecodePicture(Output("plain.avi"), 3);
  EXPECT_GT(picture.At(10, 10).r, 180);  // the red bar
}

// A picture the scaler cannot take stops the hook for the task, with the logged reason.
TEST_F(FrameHookTest, UnconvertiblePictureStopsTheHook) {
  HookStep hook(&converter);
  FrameHookModules modules;
  FramePtr frame(av_frame_alloc());
  frame->format = AV_PIX_FMT_VAAPI;
  frame->width = 64;
  frame->height = 64;
  int calls = 0;
  hook.Run(
      *frame, 1, 0, [](THookPlan&) { return false; }, [&](THookInfo&) { ++calls; }, modules);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(hook.Active());
  const std::vector<std::string> lines = LoggedLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Cannot initialize the toRGB conversion context");
}

// With a plan, a handler's refusal, failure or stop works as without one, and so does a plan
// that fails: the frame stays as decoded (its very buffer), the failure is logged, and only a
// stop ends the hook. A plan that asks for nothing leaves the handler out.
TEST_F(FrameHookTest, PlannedHookDeclinesFailsAndStopsAsTheWholeWay) {
  struct Case {
    const char* name;
    bool plan_throws, asks_rows, update, handler_throws, stop;
    bool handler_called, changed, active;
    const char* logged;
  };
  const Case cases[] = {
      {"plan fails", true, true, true, false, false, false, false, true,
       "Error occurs OnCustomHook: no plan"},
      {"nothing asked", false, false, true, false, false, false, false, true, nullptr},
      {"declined", false, true, false, false, false, true, false, true, nullptr},
      {"handler fails", false, true, true, true, false, true, false, true,
       "Error occurs OnCustomHook: no frame"},
      {"painted", false, true, true, false, false, true, true, true, nullptr},
      {"stopped", false, true, true, false, true, true, true, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HookStep hook(&converter);
    FrameHookModules modules;
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 64;
    frame->height = 48;
    ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    for (int plane = 0; plane < 3; ++plane)
      std::memset(frame->data[plane], 100, static_cast<size_t>(frame->linesize[plane]) * 24);
    const uint8_t* decoded = frame->data[0];
    const size_t lines_before = LoggedLines().size();
    bool called = false;
    hook.Run(
        *frame, 1, 0,
        [&](THookPlan& plan) {
          if (c.plan_throws) throw std::runtime_error("no plan");
          plan.FirstRow = c.asks_rows ? 10 : 0;
          plan.EndRow = c.asks_rows ? 20 : 0;
          return true;
        },
        [&](THookInfo& info) {
          called = true;
          PaintRed(*info.Bitmap, {8, 12, 6});
          info.Update = c.update;
          info.StopHook = c.stop;
          if (c.handler_throws) throw std::runtime_error("no frame");
        },
        modules);
    EXPECT_EQ(called, c.handler_called);
    EXPECT_EQ(frame->data[0] != decoded, c.changed);
    EXPECT_EQ(hook.Active(), c.active);
    const std::vector<std::string> lines = LoggedLines();
    if (c.logged) {
      ASSERT_GT(lines.size(), lines_before);
      EXPECT_EQ(lines.back(), c.logged);
    } else {
      EXPECT_EQ(lines.size(), lines_before);
    }
  }
}

}  // namespace
}  // namespace korvex::engine::testing
