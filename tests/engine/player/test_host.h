// The pipeline's host for tests of one part of it: a volume, a mute switch and the sender of
// log lines; the rest does nothing.
#pragma once

#include <atomic>
#include <string>

#include "engine/player/playback_context.h"

namespace korvex::engine {

class TestHost : public PlaybackHost {
 public:
  std::atomic<int> volume{kFullVolume};
  std::atomic<bool> muted{false};

  const TEngineComponent* LogSender() const override { return &sender_; }
  TAudioVolume Volume() const override { return volume; }
  bool Muted() const override { return muted; }
  void PostEvent(PlaybackEvent) override {}
  void UpdatePosition(PlaybackContext&) override {}
  void RaiseState(TPlayState) override {}
  void HookPicture(PlaybackContext&, Overlay&, double) override {}
  void TogglePause(PlaybackContext&) override {}
  void SetLastError(const std::string&) override {}
  void AttachProbe(AVFormatContext*) override {}

 private:
  TEngineComponent sender_;
};

}  // namespace korvex::engine
