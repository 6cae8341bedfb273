// The built-in preview window of a running task. The window itself belongs to the user
// interface, which registers a factory for it; the engine only asks for a window, shows
// pictures in it and learns when the user closed it. Everything that touches the window runs
// on the main thread: Show hands its drawing there and waits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/bitmap/bitmap24.h"

namespace korvex::engine {

// A preview window: a small stay-on-top tool window with a close box that shows one picture
// at its client origin and the picture's time as its caption. Used on the main thread only.
class PreviewWindow {
 public:
  virtual ~PreviewWindow() = default;
  // True once the user has closed (hidden) the window.
  virtual bool Closed() const = 0;
  virtual void Show(const Bitmap24& picture, const std::string& caption) = 0;
};

class PreviewWindowFactory {
 public:
  virtual ~PreviewWindowFactory() = default;
  // A new window, centred on the screen, whose client area is `width` x `height`.
  virtual std::unique_ptr<PreviewWindow> CreatePreviewWindow(int width, int height) = 0;
};

// Registers the factory of preview windows (not owned; null removes it). Without one, every
// previewer reports its window as closed.
void SetPreviewWindowFactory(PreviewWindowFactory* factory);

class TPreviewer {
 public:
  TPreviewer() = default;
  // Frees the window on the main thread.
  ~TPreviewer();
  TPreviewer(const TPreviewer&) = delete;
  TPreviewer& operator=(const TPreviewer&) = delete;

  // Shows the picture with the caption "hh:mm:ss.mmm" of `time_us`, creating the window on
  // first use at the picture's size. False when the user has closed the window (or no window
  // can be made); the previewer then stays closed.
  bool Show(const Bitmap24& picture, int64_t time_us);

 private:
  std::unique_ptr<PreviewWindow> window_;  // made, used and freed on the main thread
  bool closed_ = false;
};

}  // namespace korvex::engine
