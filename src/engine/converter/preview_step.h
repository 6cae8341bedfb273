// The preview of one task: at most one frame every 0.1 s of those just given to the encoder
// goes either to the converter's preview-bitmap handler or to the built-in preview window.
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/converter/converter_events.h"
#include "engine/converter/previewer.h"
#include "engine/converter/rgb_converter.h"
#include "engine/engine_component.h"

namespace korvex::engine {

// Bits of a task's preview flags.
inline constexpr uint8_t kPreviewWindowBit = 1;
inline constexpr uint8_t kPreviewBitmapBit = 2;
// The least time between two previews of one task.
inline constexpr int64_t kPreviewThrottleUs = 100'000;

// One lock for the previews of every task, so that they never overlap.
std::mutex& PreviewMutex();

class PreviewStep {
 public:
  // True when a preview-bitmap handler is assigned.
  using HasHandler = std::function<bool()>;
  // Hands the record to the converter's preview-bitmap handler.
  using Dispatch = std::function<void(TPreviewInfo& info)>;

  explicit PreviewStep(const TEngineComponent* sender) : sender_(sender) {}

  // The flags start from the converter's and may change while the task runs.
  void SetFlags(uint8_t flags) { flags_ = flags; }
  uint8_t Flags() const { return flags_; }

  // Previews `picture` (the encoder's input) when the throttle allows. A failed conversion is
  // logged and stops that kind of preview for the task; a closed window stops the window
  // preview. An exception of the handler reaches the caller.
  void Run(const AVFrame& picture, int32_t frame_number, int64_t pts_us,
           const HasHandler& has_handler, const Dispatch& dispatch);

  // Frees the bitmap, the scaler context and the preview window.
  void Reset();

 private:
  // True when the throttle lets a preview through now; the time is taken either way.
  bool TimeForPreview();
  void ClearBit(uint8_t bit);

  const TEngineComponent* sender_;
  std::atomic<uint8_t> flags_{0};
  // The rest belongs to the task's running thread.
  RgbConverter rgb_;
  std::unique_ptr<TPreviewer> previewer_;
  int64_t last_preview_us_ = 0;
  bool previewed_ = false;
};

}  // namespace korvex::engine
