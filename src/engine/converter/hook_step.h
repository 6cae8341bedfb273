// The per-frame hook of one task: each decoded video frame goes to the converter's hook
// handler as a 24-bit BGR bitmap, and what the handler painted comes back into the frame, in
// the frame's own format and size, before the frame is filtered, scaled and encoded.
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

#include <cstdint>
#include <functional>

#include "engine/converter/converter_events.h"
#include "engine/converter/rgb_converter.h"
#include "engine/engine_component.h"
#include "engine/library_objects.h"

namespace korvex::engine {

class FrameHookModules;

class HookStep {
 public:
  // Hands the record to the converter's hook handler (under its lock, on this thread).
  using Dispatch = std::function<void(THookInfo& info)>;
  // Asks the converter's plan handler what the hook handler will do to a frame; false when no
  // plan handler is assigned.
  using PlanDispatch = std::function<bool(THookPlan& plan)>;

  // `sender` names the converter in log lines.
  explicit HookStep(const TEngineComponent* sender) : sender_(sender) {}

  // True until a handler asked to stop or a conversion failed.
  bool Active() const { return active_; }

  // Runs the hook on `frame`. Failures are logged and never end the task: a failed conversion
  // stops the hook, a handler's exception leaves the frame as decoded. Stopping the hook also
  // switches `modules` off for the rest of the task.
  // With a plan, the hook converts only what the plan asks for (converter_events.h): frames
  // the plan leaves alone skip the bitmap altogether, and frames it asks only some rows of
  // convert only those; the pixels the plan and the handler change come out as they would
  // without a plan.
  void Run(AVFrame& frame, int32_t frame_number, int64_t pts_us, const PlanDispatch& plan,
           const Dispatch& dispatch, FrameHookModules& modules);

  // Frees the bitmap and the scaler contexts.
  void Reset() { rgb_.Reset(); }

 private:
  void Stop(FrameHookModules& modules);
  // The whole way: the frame to the bitmap, the handler, and back.
  void RunWhole(AVFrame& frame, THookInfo& info, const Dispatch& dispatch,
                FrameHookModules& modules);
  // The way of a plan with a row pass or rows for the handler.
  void RunPlanned(AVFrame& frame, THookInfo& info, THookPlan& plan, const Dispatch& dispatch,
                  FrameHookModules& modules);
  // Calls the handler; an exception it raises is logged and leaves Update False.
  void CallHandler(THookInfo& info, const Dispatch& dispatch);
  // A new picture of the frame's format, size and properties, or null (logged).
  FramePtr NewPictureLike(const AVFrame& frame);
  // Converts the bitmap into a new picture of the frame's format and size, which then takes
  // the frame's place; the decoded picture may still be referenced by the decoder.
  bool WriteBack(AVFrame& frame);

  const TEngineComponent* sender_;
  RgbConverter rgb_;
  bool active_ = true;
};

}  // namespace korvex::engine
