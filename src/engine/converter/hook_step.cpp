#include "engine/converter/hook_step.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/engine_logger.h"
#include "engine/frame_hooks/frame_hook_modules.h"

namespace korvex::engine {

namespace {

// Runs the plan's row pass over rows [first, end) of the bitmap.
void PassRows(const THookPlan& plan, Bitmap24& bitmap, int first, int end) {
  if (plan.RowPass && first < end)
    plan.RowPass(bitmap.Row(first), bitmap.Stride(), bitmap.Width(), end - first);
}

}  // namespace

void HookStep::Run(AVFrame& frame, int32_t frame_number, int64_t pts_us, const PlanDispatch& plan,
                   const Dispatch& dispatch, FrameHookModules& modules) {
  if (!active_) return;
  THookInfo info;
  info.FrameNumber = frame_number;
  info.PTS = pts_us;
  THookPlan planned;
  planned.FrameNumber = frame_number;
  planned.PTS = pts_us;
  planned.Width = frame.width;
  planned.Height = frame.height;
  planned.EndRow = frame.height;
  bool has_plan = false;
  try {
    has_plan = plan(planned);
  } catch (const std::exception& error) {
    // As a failing handler: the frame stays as decoded, and the hook goes on.
    TEngineLogger::Instance().Log(sender_, llError,
                                  std::string("Error occurs OnCustomHook: ") + error.what());
    return;
  } catch (...) {
    TEngineLogger::Instance().Log(sender_, llError, "Error occurs OnCustomHook: unknown exception");
    return;
  }
  if (!has_plan) {
    RunWhole(frame, info, dispatch, modules);
    return;
  }
  planned.FirstRow = std::clamp(planned.FirstRow, 0, frame.height);
  planned.EndRow = std::clamp(planned.EndRow, planned.FirstRow, frame.height);
  // Nothing to run: the frame goes on as decoded, without a trip to the bitmap.
  if (!planned.RowPass && planned.FirstRow == planned.EndRow) return;
  RunPlanned(frame, info, planned, dispatch, modules);
}

void HookStep::RunWhole(AVFrame& frame, THookInfo& info, const Dispatch& dispatch,
                        FrameHookModules& modules) {
  if (!rgb_.ToRgb(frame)) {
    TEngineLogger::Instance().Log(sender_, llError, kToRgbFailure);
    Stop(modules);
    return;
  }
  info.Bitmap = &rgb_.Bitmap();
  CallHandler(info, dispatch);
  if (info.Update && !WriteBack(frame)) {
    Stop(modules);
    return;
  }
  if (info.StopHook) Stop(modules);
}

void HookStep::RunPlanned(AVFrame& frame, THookInfo& info, THookPlan& plan,
                          const Dispatch& dispatch, FrameHookModules& modules) {
  const bool calls_handler = plan.FirstRow < plan.EndRow;
  if (!RgbConverter::ConvertsInBands(frame)) {
    // The whole way, with the row pass over the whole bitmap before the handler.
    if (!rgb_.ToRgb(frame)) {
      TEngineLogger::Instance().Log(sender_, llError, kToRgbFailure);
      Stop(modules);
      return;
    }
    Bitmap24& bitmap = rgb_.Bitmap();
    PassRows(plan, bitmap, 0, bitmap.Height());
    info.Bitmap = &bitmap;
    if (calls_handler) CallHandler(info, dispatch);
    if (info.Update && !WriteBack(frame)) {
      Stop(modules);
      return;
    }
    if (info.StopHook) Stop(modules);
    return;
  }

  FramePtr painted = NewPictureLike(frame);
  if (!painted) return;
  const int height = frame.height;
  // The handler's rows, widened to whole row pairs: 4:2:0 chroma covers two rows.
  const int hook_first = calls_handler ? plan.FirstRow & ~1 : height;
  const int hook_end = calls_handler ? std::min(height, (plan.EndRow + 1) & ~1) : height;
  int back_first = height;  // the rows that go back after the handler
  int back_end = height;
  if (plan.RowPass) {
    // Band by band: each band goes through the pass and, unless the handler works on it,
    // back into the picture while it is still in the cache, without entering the bitmap.
    back_first = hook_first;
    back_end = hook_first;
    for (int top = 0; top < height; top += RgbConverter::kBandRows) {
      const int end = std::min(height, top + RgbConverter::kBandRows);
      const bool for_handler = end > hook_first && top < hook_end;
      if (!(for_handler ? rgb_.ToRgbRows(frame, top, end)
                        : rgb_.ToRgbBand(frame, top, end - top))) {
        TEngineLogger::Instance().Log(sender_, llError, kToRgbFailure);
        Stop(modules);
        return;
      }
      if (for_handler) {
        PassRows(plan, rgb_.Bitmap(), top, end);
        back_first = std::min(back_first, top);
        back_end = std::max(back_end, end);
      } else {
        plan.RowPass(rgb_.BandData(), rgb_.BandStride(), frame.width, end - top);
        rgb_.FromRgbBand(*painted, top, end - top);
      }
    }
  } else {
    // Only the handler's rows make the trip; the others stay as decoded.
    if (av_frame_copy(painted.get(), &frame) < 0) {
      TEngineLogger::Instance().Log(sender_, llError, "hook buf malloc error.");
      return;
    }
    if (!rgb_.ToRgbRows(frame, hook_first, hook_end)) {
      TEngineLogger::Instance().Log(sender_, llError, kToRgbFailure);
      Stop(modules);
      return;
    }
    back_first = hook_first;
    back_end = hook_end;
  }
  info.Bitmap = &rgb_.Bitmap();
  if (calls_handler) CallHandler(info, dispatch);
  if (info.Update) {
    rgb_.FromRgbRows(*painted, back_first, back_end);
    av_frame_unref(&frame);
    av_frame_move_ref(&frame, painted.get());
  }
  if (info.StopHook) Stop(modules);
}

void HookStep::CallHandler(THookInfo& info, const Dispatch& dispatch) {
  info.Update = true;
  info.StopHook = false;
  try {
    dispatch(info);
  } catch (const std::exception& error) {
    TEngineLogger::Instance().Log(sender_, llError,
                                  std::string("Error occurs OnCustomHook: ") + error.what());
    info.Update = false;
  } catch (...) {
    TEngineLogger::Instance().Log(sender_, llError, "Error occurs OnCustomHook: unknown exception");
    info.Update = false;
  }
}

FramePtr HookStep::NewPictureLike(const AVFrame& frame) {
  FramePtr painted(av_frame_alloc());
  if (painted) {
    painted->format = frame.format;
    painted->width = frame.width;
    painted->height = frame.height;
  }
  if (!painted || av_frame_get_buffer(painted.get(), 0) < 0 ||
      av_frame_copy_props(painted.get(), &frame) < 0) {
    TEngineLogger::Instance().Log(sender_, llError, "hook buf malloc error.");
    return nullptr;
  }
  return painted;
}

bool HookStep::WriteBack(AVFrame& frame) {
  FramePtr painted = NewPictureLike(frame);
  // The frame goes on as decoded; the hook itself keeps going.
  if (!painted) return true;
  if (!rgb_.FromRgb(*painted)) {
    TEngineLogger::Instance().Log(sender_, llError, kFromRgbFailure);
    return false;
  }
  av_frame_unref(&frame);
  av_frame_move_ref(&frame, painted.get());
  return true;
}

void HookStep::Stop(FrameHookModules& modules) {
  active_ = false;
  modules.SwitchOff();
}

}  // namespace korvex::engine
