// The records the converter hands to its event handlers, and the handlers' types. Each record
// is filled anew for every event; the handler gets the component as Sender.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/bitmap/bitmap24.h"

namespace korvex::engine {

class TCustomMediaConverter;

// A progress report of one task.
struct TProgressInfo {
  int32_t TaskIndex = -1;       // the reporting task
  int32_t FileIndex = -1;       // input of the packet handled last; -1 in the final report
  int32_t FrameNumber = -1;     // frames encoded on the first video output; -1 without video
  int32_t FPS = -1;             // frames per second since transcoding began; -1 without video
  float Quality = -1;           // quantiser of the last encoded video frame; -1 copy or none
  float BitRate = 0;            // kbit/s of the first output so far
  int64_t CurrentSize = 0;      // bytes of the first output so far
  int64_t CurrentDuration = 0;  // microseconds reached by every output stream (>= 0.01 s)
  int64_t TotalDuration = -1;   // microseconds expected; -1 unknown
};

// The end of one task, or with TaskIndex -1 the end of the whole run.
struct TTerminateInfo {
  int32_t TaskIndex = -1;
  bool Finished = false;  // the task reached its end without a stop request; True for the run
  bool HasError = false;
  std::string ErrorMessage;
};

// One decoded frame offered to the per-frame hook. The handler may paint on Bitmap; Update
// False on return leaves the frame as decoded, StopHook True ends hook calls for the task.
struct THookInfo {
  int32_t TaskIndex = -1;
  Bitmap24* Bitmap = nullptr;  // the frame in 24-bit BGR at the decoder's size
  int32_t FrameNumber = 0;     // counts the task's decoded video frames from 1
  int64_t PTS = 0;             // the input stream's time, microseconds
  bool Update = true;
  bool StopHook = false;
};

// What the hook handler will do to one frame, asked for (when a plan handler is assigned)
// before the frame becomes a bitmap, so that the hook converts no more than that. On entry
// RowPass is empty and the rows are the whole frame, which is what the hook does without a
// plan. RowPass, when set, changes each pixel by itself alone; the hook runs it over every
// row of the bitmap, band by band, before the handler. The handler is then called only when
// FirstRow < EndRow, and may read and change only the rows from FirstRow up to EndRow: the
// other rows of the bitmap hold the frame only where RowPass is set.
struct THookPlan {
  int32_t TaskIndex = -1;
  int32_t FrameNumber = 0;
  int64_t PTS = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  // Rows of `height` pixels `width` wide, `stride` bytes from one row to the next.
  std::function<void(uint8_t* rows, int32_t stride, int32_t width, int32_t height)> RowPass;
  int32_t FirstRow = 0;
  int32_t EndRow = 0;
};

// A frame just given to the encoder, at the output size.
struct TPreviewInfo {
  int32_t TaskIndex = -1;
  const Bitmap24* Bitmap = nullptr;
  int32_t FrameNumber = 0;
  int64_t PTS = 0;  // the coded frame's time, microseconds
  // The shape of the bitmap's pixels, width over height: a picture coded anamorphic shows
  // (width x SampleAspectNum / SampleAspectDen) wide.
  int32_t SampleAspectNum = 1;
  int32_t SampleAspectDen = 1;
};

using TCustomHookEvent = std::function<void(TCustomMediaConverter* Sender, THookInfo* AHookInfo)>;
using TCustomHookPlanEvent = std::function<void(TCustomMediaConverter* Sender, THookPlan* APlan)>;
using TPreviewBitmapEvent =
    std::function<void(TCustomMediaConverter* Sender, const TPreviewInfo& APreviewInfo)>;
using TProgressEvent =
    std::function<void(TCustomMediaConverter* Sender, TProgressInfo* AProgressInfo)>;
using TTerminateEvent =
    std::function<void(TCustomMediaConverter* Sender, const TTerminateInfo& ATerminateInfo)>;

}  // namespace korvex::engine
