// The frame effects as the converter's per-frame hook with a plan: the plan hands the
// adjustment to the hook as its row pass, which runs band by band while the picture converts,
// and names the rows the watermarks draw on, so that a frame without an adjustment converts
// only those rows and a frame without anything to draw skips the bitmap; the handler then
// draws the watermarks. The pictures come out as ApplyFrameEffects makes them on the whole
// bitmap, but for the rows no effect touches, which stay as decoded.
#pragma once

#include <cstdint>

#include "engine/converter/converter_events.h"
#include "workflow/effects/frame_effects.h"

namespace korvex::workflow {

// Fills the plan of the frame at pts_us (the effects' own time).
void PlanFrameEffects(engine::THookPlan& plan, const FrameEffects& effects, int64_t pts_us);

// The handler that goes with that plan: draws the watermarks of the frame at pts_us.
void DrawPlannedFrameEffects(engine::THookInfo& info, const FrameEffects& effects, int64_t pts_us);

}  // namespace korvex::workflow
