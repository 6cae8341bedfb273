/*
 * Turns decoded pictures into surface pictures: it picks the output area, sizes picture slots,
 * scales a slot's overlay into a pooled RGB picture framed by black bands and presents it. Refresh
 * paces the picture queue against each slot's target time, dropping late pictures and counting
 * shown and dropped ones. Redraw and FollowSurfaceSize repaint after the area changes, and
 * audio-only files may get a waveform instead.
 */
#include "engine/player/picture_display.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

#include "engine/engine_logger.h"
#include "engine/player/audio_output.h"
#include "engine/player/subtitle_track.h"

namespace korvex::engine {

namespace {
constexpr int kDefaultWidth = 640, kDefaultHeight = 480;
constexpr double kTooLate = 0.5;  // seconds after its successor was due
}  // namespace

PictureDisplay::PictureDisplay(PlaybackContext& context, std::atomic<int>& screen_width,
                               std::atomic<int>& screen_height)
    : context_(context), screen_width_(screen_width), screen_height_(screen_height) {}

// The area is the screen size when both sides are positive, else the next picture's size, else
// 640x480; unless forced, an area already made at that size is kept.
void PictureDisplay::MakeOutput(bool forced) {
  int width = screen_width_, height = screen_height_;
  if (width <= 0 || height <= 0) {
    PictureQueue& queue = context_.pictures;
    std::unique_lock lock(queue.mutex);
    const PictureSlot& slot = queue.slots[queue.read_index];
    if (context_.HasVideo() && slot.width > 0) {
      width = slot.width;
      height = slot.height;
    } else {
      width = kDefaultWidth;
      height = kDefaultHeight;
    }
  }
  if (!forced && output_made_ && width == context_.output_width && height == context_.output_height)
    return;
  context_.output_width = width;
  context_.output_height = height;
  output_made_ = true;
}

// Gives the slot at write_index a fresh overlay of its wanted size, drops its old picture, marks
// it allocated and wakes every queue waiter.
void PictureDisplay::AllocateSlot() {
  if (!output_made_) MakeOutput(false);
  PictureQueue& queue = context_.pictures;
  {
    std::lock_guard lock(queue.mutex);
    PictureSlot& slot = queue.slots[queue.write_index];
    slot.picture.reset();
    slot.width = slot.wanted_width;
    slot.height = slot.wanted_height;
    slot.overlay = std::make_unique<Overlay>(slot.width, slot.height);
    slot.allocated = true;
  }
  queue.changed.notify_all();
}

std::shared_ptr<SurfacePicture> PictureDisplay::FreePicture() {
  const int width = context_.output_width, height = context_.output_height;
  for (auto& picture : pool_) {
    // A use_count of 1 means only the pool holds the picture: the surface let it go, so it can be
    // drawn into again.
    if (picture.use_count() == 1 && picture->width == width && picture->height == height)
      return picture;
  }
  // Pictures of an old size, or all still held: replace one the surface let go, or add one.
  auto fresh = std::make_shared<SurfacePicture>();
  fresh->width = width;
  fresh->height = height;
  fresh->pixels.assign(static_cast<size_t>(width) * height, 0xff000000u);
  auto unused = std::find_if(pool_.begin(), pool_.end(),
                             [](const auto& picture) { return picture.use_count() == 1; });
  // The pool keeps at most three pictures; when it is full and all are held, the fresh one is
  // handed out unpooled and is freed once the surface drops it.
  if (unused != pool_.end())
    *unused = fresh;
  else if (pool_.size() < 3)
    pool_.push_back(fresh);
  return fresh;
}

// Blackens what the picture's rectangle leaves of the area (all of it for an empty one).
void PictureDisplay::FillBands(SurfacePicture& picture, const PictureRect& rect) {
  constexpr uint32_t kBlack = 0xff000000u;
  uint32_t* pixels = picture.pixels.data();
  const int width = picture.width;
  if (rect.width <= 0 || rect.height <= 0) {
    std::fill(picture.pixels.begin(), picture.pixels.end(), kBlack);
    return;
  }
  // The bands above and below span whole rows; the side bands are filled row by row and are
  // skipped when the rectangle spans the full width.
  std::fill(pixels, pixels + static_cast<size_t>(rect.y) * width, kBlack);
  std::fill(pixels + static_cast<size_t>(rect.y + rect.height) * width,
            pixels + picture.pixels.size(), kBlack);
  if (rect.width == width) return;
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * width;
    std::fill(row, row + rect.x, kBlack);
    std::fill(row + rect.x + rect.width, row + width, kBlack);
  }
}

void PictureDisplay::Present(std::shared_ptr<SurfacePicture> picture) {
  context_.surface->Present(std::move(picture));
}

void PictureDisplay::Draw(PictureSlot& slot) {
  if (!context_.surface || !slot.overlay) return;
  if (!output_made_) MakeOutput(false);
  const int area_width = context_.output_width, area_height = context_.output_height;
  if (area_width <= 0 || area_height <= 0) return;
  Overlay& overlay = *slot.overlay;
  std::lock_guard overlay_lock(overlay.Lock());
  const PictureRect rect = PictureRectIn(area_width, area_height, slot.width, slot.height,
                                         slot.sample_aspect, *context_.settings.aspect_ratio);
  std::shared_ptr<SurfacePicture> picture = FreePicture();
  FillBands(*picture, rect);
  picture->picture_time = slot.pts;
  picture->audio_clock = context_.audio_output ? context_.audio_output->HeardClock() : -1;
  if (rect.width > 0 && rect.height > 0) {
    // Subtitles are blended into the overlay itself, so a slot drawn again by Redraw or by a
    // non-advancing Refresh must not get them twice.
    if (context_.subtitles && !slot.subtitles_blended) {
      context_.subtitles->BlendInto(overlay, slot.pts);
      slot.subtitles_blended = true;
    }
    // sws_getCachedContext keeps the scaler when sizes and formats match, else frees it and builds
    // another; release hands it over so the unique_ptr does not free it too.
    scaler_.reset(sws_getCachedContext(scaler_.release(), overlay.Width(), overlay.Height(),
                                       AV_PIX_FMT_YUV420P, rect.width, rect.height,
                                       AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaled_ || scaled_->width != rect.width || scaled_->height != rect.height) {
      scaled_.reset(av_frame_alloc());
      scaled_->format = AV_PIX_FMT_RGB32;
      scaled_->width = rect.width;
      scaled_->height = rect.height;
      if (av_frame_get_buffer(scaled_.get(), 0) < 0) scaled_.reset();
    }
    if (!scaler_ || !scaled_) {
      TEngineLogger::Instance().Log(context_.host.LogSender(), llError,
                                    "SDL: could not set video mode.");
      return;
    }
    const std::array<uint8_t*, 4> planes = overlay.Planes();
    const std::array<int, 4> pitches = overlay.Pitches();
    sws_scale(scaler_.get(), planes.data(), pitches.data(), 0, overlay.Height(), scaled_->data,
              scaled_->linesize);
    // Copied row by row: the scaled frame's linesize may exceed rect.width * 4 bytes, and each
    // picture row is the whole area width.
    for (int y = 0; y < rect.height; ++y) {
      std::memcpy(&picture->pixels[static_cast<size_t>(rect.y + y) * area_width + rect.x],
                  scaled_->data[0] + static_cast<size_t>(y) * scaled_->linesize[0],
                  static_cast<size_t>(rect.width) * 4);
    }
  }
  Present(std::move(picture));
}

void PictureDisplay::DrawWaveform() {
  if (!context_.surface || !context_.audio_output) return;
  if (!output_made_) MakeOutput(false);
  std::shared_ptr<SurfacePicture> picture = FreePicture();
  context_.audio_output->DrawWaveform(*picture);
  Present(std::move(picture));
}

// Remakes the output area and repaints it: the last shown slot, or the waveform for audio-only
// playback that shows one.
void PictureDisplay::Redraw(bool forced_output) {
  MakeOutput(forced_output);
  if (context_.HasVideo()) {
    // Redrawn only while nothing waits to be shown: the slot shown last may otherwise be the
    // one the decoder is filling, and the picture that waits shows in the new area anyway.
    int last_shown;
    {
      std::lock_guard lock(context_.pictures.mutex);
      last_shown = context_.pictures.count == 0 ? context_.pictures.last_shown : -1;
    }
    if (last_shown >= 0) Draw(context_.pictures.slots[last_shown]);
  } else if (context_.show_waveform) {
    DrawWaveform();
  }
}

void PictureDisplay::FollowSurfaceSize() {
  if (!context_.surface) return;
  // The surface is what the output area is for: a size it had when the file opened, or one
  // the open handler asked for, gives way to the size it has now.
  const SurfaceSize size = context_.surface->Size();
  // Zero sizes and unchanged ones are ignored; e.g. a surface resized to 1280x720 becomes the new
  // screen size and forces the area to be remade.
  if (size.width <= 0 || size.height <= 0 ||
      (size.width == screen_width_ && size.height == screen_height_))
    return;
  screen_width_ = size.width;
  screen_height_ = size.height;
  MakeOutput(true);
  // Refresh(false) repaints the current picture in the new area without consuming one from the
  // queue.
  if (context_.paused) Refresh(false);
}

// With advancing true, shows the first due picture, dropping late ones, and consumes it; with
// false it draws the head picture, or the last shown one when none waits, without consuming it.
// The position is reported on every path except when the head is not due yet.
void PictureDisplay::Refresh(bool advancing) {
  PictureQueue& queue = context_.pictures;
  if (!context_.HasVideo()) {
    if (context_.HasAudio() && context_.show_waveform) DrawWaveform();
    context_.host.UpdatePosition(context_);
    return;
  }
  for (;;) {
    std::unique_lock lock(queue.mutex);
    if (queue.count == 0) {
      const int last_shown = queue.last_shown;
      lock.unlock();
      if (!advancing && last_shown >= 0) Draw(queue.slots[last_shown]);
      break;
    }
    PictureSlot& slot = queue.slots[queue.read_index];
    const double now = NowSeconds();
    if (now < slot.target_time) return;
    context_.current_picture_time = slot.pts;
    context_.current_picture_drift = slot.pts - now;
    context_.current_picture_pos = slot.pos;
    // A full queue knows its successor's target; otherwise it is this target plus video_clock
    // minus this pts, e.g. target 10.0, pts 4.0 and video_clock 4.04 give 10.04.
    const double next_target =
        queue.count == PictureQueue::kSlots
            ? queue.slots[(queue.read_index + 1) % PictureQueue::kSlots].target_time
            : slot.target_time + context_.video_clock - slot.pts;
    const bool late = now > next_target && !context_.live_capture;
    if (late || context_.seek_display_pending) {
      context_.skip_ratio = context_.skip_ratio * 1.05f;
      // A late picture is dropped only when the queue is full or it is over 0.5 s past its
      // successor's time; while seek_display_pending is set, every head picture is dropped.
      if (queue.count == PictureQueue::kSlots || now > next_target + kTooLate ||
          context_.seek_display_pending) {
        // A drop advances read_index even when not advancing, counts in pictures_dropped_late and
        // frees a slot, so waiters are woken before the next head is tried.
        queue.read_index = (queue.read_index + 1) % PictureQueue::kSlots;
        --queue.count;
        ++context_.pictures_dropped_late;
        lock.unlock();
        queue.changed.notify_all();
        continue;
      }
    }
    lock.unlock();
    if (context_.subtitles) context_.subtitles->Expire(slot.pts);
    const int shown = queue.read_index;
    Draw(slot);
    ++context_.pictures_shown;
    {
      std::lock_guard relock(queue.mutex);
      queue.last_shown = shown;
      if (advancing) {
        queue.read_index = (queue.read_index + 1) % PictureQueue::kSlots;
        --queue.count;
      }
    }
    if (advancing) queue.changed.notify_all();
    break;
  }
  context_.host.UpdatePosition(context_);
}

}  // namespace korvex::engine
