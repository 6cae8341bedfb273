// The converter's preview window on the desktop: a small tool window that stays above the
// others, shows the last picture at its client origin and the picture's time as its title,
// and counts as closed once the user closes it.
#pragma once

#include <memory>

#include "engine/converter/previewer.h"

namespace korvex::ui {

class QtPreviewWindowFactory : public engine::PreviewWindowFactory {
 public:
  // Called on the main thread, as the engine does.
  std::unique_ptr<engine::PreviewWindow> CreatePreviewWindow(int width, int height) override;
};

}  // namespace korvex::ui
