/*
 * Keeps the size, the newest picture, the count and the callback under one mutex. Present records
 * a picture and wakes waiters, and readers poll the count or wait on it.
 */
#include "engine/player/memory_surface.h"

namespace korvex::engine {

void MemorySurface::SetSize(SurfaceSize size) {
  std::lock_guard lock(mutex_);
  size_ = size;
}

SurfaceSize MemorySurface::Size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

void MemorySurface::Present(std::shared_ptr<const SurfacePicture> picture) {
  // The callback is copied under the lock and called after the lock is released, so it may call
  // back into this surface without deadlocking, and SetOnPresent may replace it meanwhile.
  std::function<void(const SurfacePicture&)> on_present;
  {
    std::lock_guard lock(mutex_);
    latest_ = picture;
    ++count_;
    on_present = on_present_;
  }
  presented_.notify_all();
  if (on_present) on_present(*picture);
}

void MemorySurface::Clear() {
  std::lock_guard lock(mutex_);
  latest_.reset();
}

std::shared_ptr<const SurfacePicture> MemorySurface::Latest() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

int64_t MemorySurface::PresentedCount() const {
  std::lock_guard lock(mutex_);
  return count_;
}

bool MemorySurface::WaitForMoreThan(int64_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return presented_.wait_for(lock, timeout, [&] { return count_ > count; });
}

void MemorySurface::SetOnPresent(std::function<void(const SurfacePicture&)> on_present) {
  std::lock_guard lock(mutex_);
  on_present_ = std::move(on_present);
}

}  // namespace korvex::engine
