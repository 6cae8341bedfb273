// Fitting the source picture into the output frame by the job's zoom mode: the frame size,
// aspect ratio and crop fields of the output, and the crop/scale/pad filter text.
#pragma once

#include <cstdint>
#include <string>

#include "engine/options/task_options.h"
#include "workflow/job_record.h"

namespace korvex::workflow {

// The shape of a picture's pixels, width over height: 1:1 for square pixels, 64:45 for the
// 720x576 pixels of a PAL 16:9 picture.
struct PixelShape {
  int num = 1;
  int den = 1;
};

// Sizes in pixels: the source's as it is stored (and turned), the output frame's as it is
// encoded.
struct FrameSizes {
  int source_width = 0;
  int source_height = 0;
  int width = 0;  // of the output frame
  int height = 0;
};

// A picture shows at (width x pixel shape) by height: the fits keep the source's shown shape,
// so an anamorphic source and an output frame of another pixel shape fit as they show. The
// frame's pixel shape is what the output writes: the AspectRatio set shows its frame so.
struct PixelShapes {
  PixelShape source;
  PixelShape frame;
};

// The aspect ratio text of a frame of `width` x `height` pixels of `pixels`' shape: "W:H" for
// square pixels, else the shown shape in lowest terms ("16:9" for 720x576 at 64:45).
std::string ShownAspectText(int64_t width, int64_t height, PixelShape pixels);

// Sets FrameSize, AspectRatio and the crop fields of `output` as the job's ZoomMode asks and
// returns the filter text (empty when the mode needs none; nothing is set for an unknown mode).
// The output frame's sides are first made even (an odd side is rounded down, 1 up to 2), as the
// encoders of 4:2:0 pictures and the pad filter need; the sizes and pads derived from them are
// then even too.
// "full" stretches; "lbox" scales with the shown shape kept and pads the bars (no pad filter
// when the scaled picture fills the frame); "pan" crops the sides or the top and bottom towards
// a shown 4:3; "center" pads without scaling (its frame should have the source's pixel shape). The
// output crop fields must hold the job's margins, or 0 where it has none. Raises JobOptionsError
// when a mode has to divide by a size that is not above 0.
std::string FitPicture(const TlvFilesRecord& job, const FrameSizes& sizes,
                       engine::TOutputOptions& output, PixelShapes pixels = {});

}  // namespace korvex::workflow
