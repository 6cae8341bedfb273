/*
 * Forwards the player's commands and queries to its PlayerCore and keeps the properties the core
 * reads. Library loading goes through the shared library loader, and the constructor makes the
 * core and the probe.
 */
#include "engine/player/media_player.h"

#include <algorithm>

#include "engine/library_loader.h"
#include "engine/player/player_core.h"

namespace korvex::engine {

TCustomMediaPlayer::TCustomMediaPlayer()
    : core_(std::make_unique<PlayerCore>(*this)), probe_(std::make_unique<TMediaProbe>()) {}

TCustomMediaPlayer::~TCustomMediaPlayer() {
  // The handlers are emptied before the core and its threads are torn down, so none of them is
  // called during teardown.
  OnPosition = nullptr;
  OnState = nullptr;
  OnFileOpen = nullptr;
  OnHook = nullptr;
  // The open file's threads use the probe: they end before it goes.
  core_.reset();
}

void TCustomMediaPlayer::SetAudioVolume(TAudioVolume value) {
  // Out-of-range values are clamped, e.g. 200 becomes kFullVolume and -5 becomes 0.
  audio_volume_ = std::clamp(value, 0, kFullVolume);
}

void TCustomMediaPlayer::SetAspectRatioValue(float value) {
  // exchange stores the new ratio and returns the old one in one step, so the core recomputes the
  // layout only when the ratio really changed.
  if (aspect_ratio_.exchange(value) != value) core_->ReAspect();
}

bool TCustomMediaPlayer::AVLibLoaded() const {
  return TLibraryLoader::Instance().LibsLoaded(kPlayerLibraries);
}

bool TCustomMediaPlayer::LoadAVLib(const std::string& lib_dir) {
  return TLibraryLoader::Instance().LoadLibsFrom(lib_dir, kPlayerLibraries, last_err_msg_);
}

bool TCustomMediaPlayer::Open(const std::string& file_name, VideoSurface* surface,
                              bool start_paused) {
  return core_->Open(file_name, surface, start_paused);
}

void TCustomMediaPlayer::Stop(bool wait_for_stop) { core_->Stop(wait_for_stop); }
void TCustomMediaPlayer::Pause() { core_->Pause(); }
void TCustomMediaPlayer::Resume() { core_->Resume(); }
void TCustomMediaPlayer::StepFrame() { core_->StepFrame(); }

void TCustomMediaPlayer::Seek(int64_t position, TSeekFlags flags, bool wait_for_seek) {
  core_->Seek(position, flags, wait_for_seek);
}

std::string TCustomMediaPlayer::FileName() const { return core_->FileName(); }
TPlaybackStatistics TCustomMediaPlayer::PlaybackStatistics() const {
  return core_->Statistics();
}
bool TCustomMediaPlayer::PausedState() const { return core_->Paused(); }
Bitmap24* TCustomMediaPlayer::CurrentFrameBitmap(int64_t* pts) { return core_->CurrentFrame(pts); }

}  // namespace korvex::engine
