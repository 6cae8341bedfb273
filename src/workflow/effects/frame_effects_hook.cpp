#include "workflow/effects/frame_effects_hook.h"

namespace korvex::workflow {

void PlanFrameEffects(engine::THookPlan& plan, const FrameEffects& effects, int64_t pts_us) {
  const PixelAdjustment adjustment(effects);
  if (adjustment.Adjusts()) {
    plan.RowPass = [adjustment](uint8_t* rows, int32_t stride, int32_t width, int32_t height) {
      adjustment.Run(PixelRows{rows, stride, width, height});
    };
  }
  const RowSpan marked = MarkedRows(effects, pts_us, plan.Height);
  plan.FirstRow = marked.first;
  plan.EndRow = marked.end;
}

void DrawPlannedFrameEffects(engine::THookInfo& info, const FrameEffects& effects, int64_t pts_us) {
  // The hook calls the handler only for frames with watermarks to draw; the adjustment, done
  // by then, must come back too, so Update stays true.
  if (info.Bitmap) DrawFrameMarks(*info.Bitmap, effects, pts_us);
}

}  // namespace korvex::workflow
