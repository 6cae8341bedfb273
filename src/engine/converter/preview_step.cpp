/*
 * Throttles and routes each task's previews: Run reads the task's flags once, sends the picture to
 * the bitmap handler when that bit is set, otherwise to the preview window, and clears a bit for
 * good when its conversion or window fails. The previews of all tasks share one lock.
 */
#include "engine/converter/preview_step.h"

extern "C" {
#include <libavutil/time.h>
}

#include "engine/engine_logger.h"

namespace korvex::engine {

std::mutex& PreviewMutex() {
  static std::mutex mutex;
  return mutex;
}

bool PreviewStep::TimeForPreview() {
  const int64_t now = av_gettime_relative();
  // The first call always passes; after that, a preview at 1,000,000 us lets the next one through
  // only from 1,100,001 us on.
  const bool due = !previewed_ || now - last_preview_us_ > kPreviewThrottleUs;
  if (due) {
    last_preview_us_ = now;
    previewed_ = true;
  }
  return due;
}

void PreviewStep::ClearBit(uint8_t bit) { flags_.fetch_and(static_cast<uint8_t>(~bit)); }

void PreviewStep::Run(const AVFrame& picture, int32_t frame_number, int64_t pts_us,
                      const HasHandler& has_handler, const Dispatch& dispatch) {
  const uint8_t flags = flags_;
  // A window whose bit was cleared (by the converter's setting) goes away here.
  if (!(flags & kPreviewWindowBit) && previewer_) previewer_.reset();
  if (flags == 0) return;
  std::lock_guard lock(PreviewMutex());
  if (flags & kPreviewBitmapBit) {
    // The handler is checked first so that frames without one do not use up the throttle.
    if (!has_handler() || !TimeForPreview()) return;
    if (!rgb_.ToRgb(picture)) {
      TEngineLogger::Instance().Log(sender_, llError, kToRgbFailure);
      ClearBit(kPreviewBitmapBit);
      return;
    }
    TPreviewInfo info;
    info.Bitmap = &rgb_.Bitmap();
    info.FrameNumber = frame_number;
    info.PTS = pts_us;
    const AVRational shape = picture.sample_aspect_ratio;
    // An unknown aspect such as 0/1 leaves the record's own values.
    if (shape.num > 0 && shape.den > 0) {
      info.SampleAspectNum = shape.num;
      info.SampleAspectDen = shape.den;
    }
    dispatch(info);
    return;
  }
  if (!TimeForPreview()) return;
  bool shown = false;
  if (!rgb_.ToRgb(picture)) {
    TEngineLogger::Instance().Log(sender_, llError, kToRgbFailure);
  } else {
    if (!previewer_) previewer_ = std::make_unique<TPreviewer>();
    shown = previewer_->Show(rgb_.Bitmap(), pts_us);
  }
  if (!shown) {
    ClearBit(kPreviewWindowBit);
    previewer_.reset();
  }
}

void PreviewStep::Reset() {
  previewer_.reset();
  rgb_.Reset();
}

}  // namespace korvex::engine
