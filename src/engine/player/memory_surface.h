// A surface that keeps pictures in memory: for tests, benchmarks and programs without a window.
// It counts what it was given and lets a reader wait for the next picture.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/player/video_surface.h"

namespace korvex::engine {

class MemorySurface : public VideoSurface {
 public:
  explicit MemorySurface(SurfaceSize size) : size_(size) {}

  void SetSize(SurfaceSize size);
  SurfaceSize Size() const override;
  void Present(std::shared_ptr<const SurfacePicture> picture) override;
  void Clear() override;

  // The newest picture; none before the first or after Clear.
  std::shared_ptr<const SurfacePicture> Latest() const;
  int64_t PresentedCount() const;
  // Waits until more than `count` pictures were presented; false when `timeout` passed first.
  bool WaitForMoreThan(int64_t count, std::chrono::milliseconds timeout) const;
  // Called on the presenting thread with each picture (for measurements).
  void SetOnPresent(std::function<void(const SurfacePicture&)> on_present);

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable presented_;
  SurfaceSize size_;  // guarded by mutex_, like the fields below
  std::shared_ptr<const SurfacePicture> latest_;
  int64_t count_ = 0;
  std::function<void(const SurfacePicture&)> on_present_;
};

}  // namespace korvex::engine
