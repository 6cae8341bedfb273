/*
 * Shows previews in a window made by the registered factory, makes every window call on the main
 * thread, and stays closed for good once the window is gone.
 */
#include "engine/converter/previewer.h"

#include <atomic>

#include "engine/engine_texts.h"
#include "platform/main_thread.h"

namespace korvex::engine {

namespace {

std::atomic<PreviewWindowFactory*> g_window_factory{nullptr};

}  // namespace

void SetPreviewWindowFactory(PreviewWindowFactory* factory) { g_window_factory = factory; }

TPreviewer::~TPreviewer() {
  if (!window_) return;
  platform::MainThread::Run([this] { window_.reset(); });
}

bool TPreviewer::Show(const Bitmap24& picture, int64_t time_us) {
  if (closed_) return false;
  // Run waits for the main thread, so the captured references stay valid and closed_ is set before
  // it is read below.
  platform::MainThread::Run([&] {
    if (!window_) {
      PreviewWindowFactory* factory = g_window_factory;
      if (factory) window_ = factory->CreatePreviewWindow(picture.Width(), picture.Height());
      if (!window_) {
        closed_ = true;
        return;
      }
    }
    if (window_->Closed()) {
      closed_ = true;
      return;
    }
    window_->Show(picture, DurationText(time_us));
  });
  return !closed_;
}

}  // namespace korvex::engine
