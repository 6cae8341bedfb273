// What a player runs while it lives: the playback context of the open file, the playback
// thread with its event queue, the event thread with its ring, the signals shared with the
// pipeline and the picture conversions of the hook and of CurrentFrame.
//
// Locks: `player_mutex_` is held by the playback thread while it handles one event, and by
// the caller's operations while they touch the open file; it guards `context_` and `display_`.
// The pipeline's threads never take it (closing the file waits for them while holding it).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/converter/rgb_converter.h"
#include "engine/manual_reset_signal.h"
#include "engine/player/event_ring.h"
#include "engine/player/media_player.h"
#include "engine/player/picture_display.h"
#include "engine/player/playback_context.h"

namespace korvex::engine {

class PlayerCore final : public PlaybackHost {
 public:
  explicit PlayerCore(TCustomMediaPlayer& player);
  ~PlayerCore() override;

  bool Open(const std::string& file_name, VideoSurface* surface, bool start_paused);
  void Stop(bool wait_for_stop);
  void Pause();
  void Resume();
  void StepFrame();
  void Seek(int64_t position, TSeekFlags flags, bool wait_for_seek);
  bool Paused();
  Bitmap24* CurrentFrame(int64_t* pts);
  void ReAspect();
  std::string FileName();
  TPlaybackStatistics Statistics();
  // Detaches the event handlers the threads call (the player is going away).
  void DetachHandlers();

  // PlaybackHost.
  const TEngineComponent* LogSender() const override { return &player_; }
  TAudioVolume Volume() const override { return player_.AudioVolume(); }
  bool Muted() const override { return player_.Mute(); }
  void PostEvent(PlaybackEvent event) override;
  void UpdatePosition(PlaybackContext& context) override;
  void RaiseState(TPlayState state) override;
  void HookPicture(PlaybackContext& context, Overlay& overlay, double pts) override;
  void TogglePause(PlaybackContext& context) override;
  void SetLastError(const std::string& text) override;
  void AttachProbe(AVFormatContext* input) override;

 private:
  struct Handlers {
    TPositionEvent on_position;
    TPlayStateEvent on_state;
    THookEvent on_hook;
  };

  // Stores the reason Open failed and logs it as an error.
  void Fail(const std::string& text);
  bool StartOutput();
  void ShutDownOutput();
  bool StartContext(const std::string& file_name, VideoSurface* surface, bool start_paused);
  void ReportFileOpen(VideoSurface* surface);
  void PlaybackThread();
  void HandleEvent(uint32_t code);
  void CloseContext();
  void EventThread();
  void Deliver(const PlayerEvent& event);
  void WaitForPlaybackThread();
  // The pause toggle: the waits first (without the lock), then the change (under it).
  void WaitBeforeToggle();
  void FlipPause(PlaybackContext& context);
  Handlers CurrentHandlers();
  // Whether a handler is assigned, without copying it (asked at every refresh).
  template <typename Handler>
  bool HasHandler(Handler Handlers::*handler) {
    std::lock_guard lock(handlers_mutex_);
    return static_cast<bool>(handlers_.*handler);
  }
  int64_t ToPlayerTime(const PlaybackContext& context, double seconds) const;

  TCustomMediaPlayer& player_;
  std::mutex player_mutex_;
  std::unique_ptr<PlaybackContext> context_;  // guarded by player_mutex_
  std::unique_ptr<PictureDisplay> display_;   // guarded by player_mutex_
  std::string file_name_;                     // guarded by player_mutex_
  PlayerSignals signals_;
  PlayerEventRing ring_;
  ManualResetSignal playback_finished_{true};
  std::atomic<bool> event_thread_done_{true};
  std::thread playback_thread_, event_thread_;
  std::atomic<uint32_t> event_type_{0};  // the event queue's type for our events
  std::atomic<bool> output_up_{false};

  std::mutex handlers_mutex_;
  Handlers handlers_;  // guarded by handlers_mutex_; copied from the player at Open

  std::mutex position_mutex_;
  bool position_reported_ = false;  // guarded by position_mutex_, like the next one
  int64_t last_reported_ = 0;

  RgbConverter hook_converter_;   // video decode thread
  bool opening_ = false;          // an Open is under way on the caller's thread
  RgbConverter frame_converter_;  // CurrentFrame's caller
};

}  // namespace korvex::engine
