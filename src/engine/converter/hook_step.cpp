#include "engine/converter/hook_step.h"

#include <exception>
#include <string>

#include "engine/engine_logger.h"
#include "engine/frame_hooks/frame_hook_modules.h"
#include "engine/library_objects.h"

namespace korvex::engine {

void HookStep::Run(AVFrame& frame, int32_t frame_number, int64_t pts_us, const Dispatch& dispatch,
                   FrameHookModules& modules) {
  if (!active_) return;
  TEngineLogger& logger = TEngineLogger::Instance();
  if (!rgb_.ToRgb(frame)) {
    logger.Log(sender_, llError, kToRgbFailure);
    Stop(modules);
    return;
  }
  THookInfo info;
  info.Bitmap = &rgb_.Bitmap();
  info.FrameNumber = frame_number;
  info.PTS = pts_us;
  info.Update = true;
  info.StopHook = false;
  try {
    dispatch(info);
  } catch (const std::exception& error) {
    logger.Log(sender_, llError, std::string("Error occurs OnCustomHook: ") + error.what());
    info.Update = false;
  } catch (...) {
    logger.Log(sender_, llError, "Error occurs OnCustomHook: unknown exception");
    info.Update = false;
  }
  if (info.Update && !WriteBack(frame)) {
    Stop(modules);
    return;
  }
  if (info.StopHook) Stop(modules);
}

bool HookStep::WriteBack(AVFrame& frame) {
  FramePtr painted(av_frame_alloc());
  if (painted) {
    painted->format = frame.format;
    painted->width = frame.width;
    painted->height = frame.height;
  }
  if (!painted || av_frame_get_buffer(painted.get(), 0) < 0 ||
      av_frame_copy_props(painted.get(), &frame) < 0) {
    // The frame goes on as decoded; the hook itself keeps going.
    TEngineLogger::Instance().Log(sender_, llError, "hook buf malloc error.");
    return true;
  }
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
