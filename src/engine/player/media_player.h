// The media player: plays one file into a VideoSurface and the sound device, keeps picture
// and sound in step, and reports positions and state changes through its events. The work on
// an open file is the playback pipeline (playback_context.h); this is the component around it.
//
// Threads per open file: the caller (the main thread in the application), the playback thread
// (event loop: refresh, drawing, picture-slot allocation), the event thread (delivers
// OnPosition and OnState), and the pipeline's demux, video decode, subtitle decode, refresh and
// audio-device threads. Only one player in a process may have a file open at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/bitmap/bitmap24.h"
#include "engine/engine_component.h"
#include "engine/media_probe.h"
#include "engine/player/player_types.h"
#include "engine/player/video_surface.h"

namespace korvex::engine {

class TCustomMediaPlayer;
class PlayerCore;

using TFileOpenEvent =
    std::function<void(TCustomMediaPlayer* Sender, int64_t ADuration, int AFrameWidth,
                       int AFrameHeight, int& AScreenWidth, int& AScreenHeight)>;
using THookEvent = std::function<void(TCustomMediaPlayer* Sender, Bitmap24* ABitmap, int64_t APTS)>;
using TPositionEvent = std::function<void(TCustomMediaPlayer* Sender, int64_t APTS)>;
using TPlayStateEvent = std::function<void(TCustomMediaPlayer* Sender, TPlayState AState)>;

class TCustomMediaPlayer : public TEngineComponent {
 public:
  TCustomMediaPlayer();
  ~TCustomMediaPlayer() override;

  static constexpr const char* kVersion = "2.3";
  std::string Version() const { return kVersion; }
  const std::string& About() const { return about_; }
  void SetAbout(const std::string& value) { about_ = value; }

  // Properties read at the next Open.
  TAudioDriver AudioDriver() const { return audio_driver_; }
  void SetAudioDriver(TAudioDriver value) { audio_driver_ = value; }
  TVideoDriver VideoDriver() const { return video_driver_; }
  void SetVideoDriver(TVideoDriver value) { video_driver_ = value; }
  bool DisableAudio() const { return disable_audio_; }
  void SetDisableAudio(bool value) { disable_audio_ = value; }
  bool DisableVideo() const { return disable_video_; }
  void SetDisableVideo(bool value) { disable_video_ = value; }
  bool DisableDisplay() const { return disable_display_; }
  void SetDisableDisplay(bool value) { disable_display_ = value; }
  int FrameWidth() const { return frame_width_; }
  void SetFrameWidth(int value) { frame_width_ = value; }
  int FrameHeight() const { return frame_height_; }
  void SetFrameHeight(int value) { frame_height_ = value; }

  // Read for every sound block: a change is heard at once. The volume is clamped to 0..128.
  TAudioVolume AudioVolume() const { return audio_volume_; }
  void SetAudioVolume(TAudioVolume value);
  bool Mute() const { return mute_; }
  void SetMute(bool value) { mute_ = value; }

  // The output area in pixels; 0 takes the surface's size. Follows the surface while playing.
  int ScreenWidth() const { return screen_width_; }
  void SetScreenWidth(int value) { screen_width_ = value; }
  int ScreenHeight() const { return screen_height_; }
  void SetScreenHeight(int value) { screen_height_ = value; }

  bool Hook() const { return hook_; }
  void SetHook(bool value) { hook_ = value; }
  bool TriggerEventInMainThread() const { return trigger_in_main_thread_; }
  void SetTriggerEventInMainThread(bool value) { trigger_in_main_thread_ = value; }

  // > 0 forces that width/height; 0 takes the picture's own; < 0 fills the output area.
  float AspectRatio() const { return aspect_ratio_; }

  // Events. Assign before Open; the destructor detaches them first.
  TFileOpenEvent OnFileOpen;
  THookEvent OnHook;
  TPositionEvent OnPosition;
  TPlayStateEvent OnState;

  bool AVLibLoaded() const;
  bool LoadAVLib(const std::string& lib_dir);

  // Opens `file_name` and starts playing it into `surface` (nullptr: no picture output, as
  // with DisableDisplay). False with the reason in LastErrMsg(). The surface must outlive the
  // open file.
  bool Open(const std::string& file_name, VideoSurface* surface, bool start_paused = false);
  void Stop(bool wait_for_stop);
  void Pause();
  void Resume();
  void StepFrame();
  void Seek(int64_t position, TSeekFlags flags, bool wait_for_seek);

  const std::string& LastErrMsg() const { return last_err_msg_; }
  TMediaProbe& AVProbe() { return *probe_; }
  std::string FileName() const;
  TPlayState State() const { return state_; }
  // What became of the open file's pictures; zeros with nothing open.
  TPlaybackStatistics PlaybackStatistics() const;
  // The position of the last refresh, microseconds from the file's start; -1 when none.
  int64_t CurrentPosition() const { return current_position_; }

 protected:
  void SetAspectRatioValue(float value);
  bool PausedState() const;
  Bitmap24* CurrentFrameBitmap(int64_t* pts);

 private:
  friend class PlayerCore;
  std::unique_ptr<PlayerCore> core_;  // the open file's machinery and the player's threads

  std::string about_;
  TAudioDriver audio_driver_ = adDefault;
  TVideoDriver video_driver_ = vdDefault;
  bool disable_audio_ = false;
  bool disable_video_ = false;
  bool disable_display_ = false;
  int frame_width_ = 0, frame_height_ = 0;
  std::atomic<TAudioVolume> audio_volume_{kFullVolume};
  std::atomic<bool> mute_{false};
  std::atomic<int> screen_width_{0}, screen_height_{0};
  std::atomic<bool> hook_{false};
  std::atomic<bool> trigger_in_main_thread_{true};
  std::atomic<float> aspect_ratio_{0};
  std::string last_err_msg_;  // written by the opening thread and the demux thread's start-up
  std::atomic<TPlayState> state_{psStop};
  std::atomic<int64_t> current_position_{-1};
  std::unique_ptr<TMediaProbe> probe_;
};

class TMediaPlayer : public TCustomMediaPlayer {
 public:
  void SetAspectRatio(float value) { SetAspectRatioValue(value); }
  // True when no file is open or playback is paused.
  bool Paused() const { return PausedState(); }
  // The picture waiting to be shown next (or, when none waits, the one on screen),
  // at the coded size, black before the first picture; 0 x 0 without video. Belongs to the
  // player and is overwritten by the next call.
  Bitmap24* CurrentFrame() { return CurrentFrameBitmap(nullptr); }
  Bitmap24* CurrentFrame(int64_t& pts) { return CurrentFrameBitmap(&pts); }
};

}  // namespace korvex::engine
