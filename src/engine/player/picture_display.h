// The playback thread's side of the pictures: it makes the picture slots' overlays, shows each
// queued picture when it is due (dropping late ones), draws it letterboxed into the output
// area of the surface, or draws the waveform for a file without pictures.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "engine/player/output_area.h"
#include "engine/player/playback_context.h"

namespace korvex::engine {

class PictureDisplay {
 public:
  // `screen_width`, `screen_height`: the player's output-area properties, which follow the
  // surface's size.
  PictureDisplay(PlaybackContext& context, std::atomic<int>& screen_width,
                 std::atomic<int>& screen_height);

  // Gives the write slot an overlay of its picture's size.
  void AllocateSlot();
  // Shows the picture that is due; `advancing` moves on to the next one afterwards (a
  // refresh), without it the current one is shown again (a redraw).
  void Refresh(bool advancing);
  // Shows the last picture again in a new output area (after the aspect changed), unless a
  // queued one is about to replace it.
  void Redraw(bool forced_output);
  // When the surface changed its size: the output area follows; a paused picture is redrawn.
  void FollowSurfaceSize();

 private:
  void MakeOutput(bool forced);
  void Draw(PictureSlot& slot);
  void DrawWaveform();
  std::shared_ptr<SurfacePicture> FreePicture();
  static void FillBands(SurfacePicture& picture, const PictureRect& rect);
  void Present(std::shared_ptr<SurfacePicture> picture);

  PlaybackContext& context_;
  std::atomic<int>& screen_width_;
  std::atomic<int>& screen_height_;
  bool output_made_ = false;
  ScalerContextPtr scaler_;
  FramePtr scaled_;  // the scaler's output, with the padding its vector code needs
  // Pictures handed to the surface; one the surface no longer holds is reused.
  std::vector<std::shared_ptr<SurfacePicture>> pool_;
};

}  // namespace korvex::engine
