// The player's operations on the open file (pause, step, seek, the current picture) and what
// the pipeline reports back through it (positions, states, the picture hook).
#include <algorithm>
#include <cmath>

#include "engine/display_turn.h"
#include "engine/engine_logger.h"
#include "engine/player/audio_output.h"
#include "engine/player/player_core.h"

namespace korvex::engine {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kToggleWait(250);
constexpr int64_t kPositionStep = 10000;  // microseconds between two position reports

// A view of an overlay as a library picture, for the RGB conversions.
AVFrame PictureOf(Overlay& overlay) {
  AVFrame picture{};
  picture.format = AV_PIX_FMT_YUV420P;
  picture.width = overlay.Width();
  picture.height = overlay.Height();
  for (int plane = 0; plane < 3; ++plane) {
    picture.data[plane] = overlay.Plane(plane);
    picture.linesize[plane] = overlay.Pitch(plane);
  }
  return picture;
}

}  // namespace

int64_t PlayerCore::ToPlayerTime(const PlaybackContext& context, double seconds) const {
  return std::llround(seconds * 1e6) - context.start_time;
}

void PlayerCore::WaitBeforeToggle() {
  if (!signals_.seek_done.WaitFor(kToggleWait)) signals_.seek_done.Set();
}

void PlayerCore::FlipPause(PlaybackContext& context) {
  const double now = NowSeconds();
  if (context.paused) {
    context.frame_timer =
        context.frame_timer + now + context.current_picture_drift - context.current_picture_time;
    if (context.read_pause_result != AVERROR(ENOSYS)) {
      context.current_picture_time = context.current_picture_drift + now;
      context.current_picture_drift = context.current_picture_time - now;
    }
    context.paused = false;
  } else {
    context.paused = true;
  }
}

void PlayerCore::TogglePause(PlaybackContext& context) {
  // The decode thread after a step's picture. It must not wait for the player's lock, which
  // closing holds while it waits for the decode thread; its context lives while it runs.
  WaitBeforeToggle();
  if (!context.paused && context.HasVideo() && !signals_.picture_after_seek.WaitFor(kToggleWait))
    signals_.picture_after_seek.Set();
  FlipPause(context);
}

void PlayerCore::Pause() {
  WaitBeforeToggle();
  if (!signals_.picture_after_seek.WaitFor(kToggleWait)) signals_.picture_after_seek.Set();
  {
    std::lock_guard lock(player_mutex_);
    if (!context_ || context_->paused) return;
    // A seek asked for just before still shows its picture: the paused decoder decodes one.
    if (signals_.seek_in_progress && context_->HasVideo()) context_->decode_while_paused = true;
    FlipPause(*context_);
    signals_.step = false;
  }
  RaiseState(psPause);
}

void PlayerCore::Resume() {
  WaitBeforeToggle();
  {
    std::lock_guard lock(player_mutex_);
    if (!context_ || !context_->paused) return;
    FlipPause(*context_);
    signals_.step = false;
  }
  RaiseState(psResume);
}

void PlayerCore::StepFrame() {
  WaitBeforeToggle();
  bool was_stepping;
  {
    std::lock_guard lock(player_mutex_);
    if (!context_) return;
    if (context_->paused) FlipPause(*context_);
    was_stepping = signals_.step.exchange(true);
  }
  if (!was_stepping) RaiseState(psStep);
}

bool PlayerCore::Paused() {
  std::lock_guard lock(player_mutex_);
  return !context_ || context_->paused;
}

void PlayerCore::Seek(int64_t position, TSeekFlags flags, bool wait_for_seek) {
  bool has_video;
  {
    std::lock_guard lock(player_mutex_);
    if (!context_) return;
    PlaybackContext& context = *context_;
    int64_t target = position;
    if (!flags.Contains(sfByte)) {
      if (context.duration >= 0 && context.duration < target) target = context.duration;
      if (context.input && context.input->start_time != AV_NOPTS_VALUE)
        target += context.input->start_time;
    }
    if (context.seek_request) return;
    signals_.seek_in_progress = true;
    context.seek_target = target;
    context.seek_flags = flags.LibraryFlags();
    signals_.seek_done.Reset();
    context.seek_request = true;
    // After the request: a paused decoder then waits for the seek before it decodes the one
    // picture, instead of showing one more from before it.
    context.decode_while_paused = context.paused.load();
    has_video = context.HasVideo();
  }
  if (!wait_for_seek) return;
  signals_.seek_done.WaitPumping(milliseconds(100));
  if (has_video) signals_.picture_after_seek.WaitPumping(milliseconds(100));
}

void PlayerCore::RaiseState(TPlayState state) {
  player_.state_ = state;
  if (HasHandler(&Handlers::on_state))
    ring_.Put({PlayerEvent::kState, state});
  else if (state == psStop)
    ring_.Put({PlayerEvent::kQuit, 0});
}

void PlayerCore::UpdatePosition(PlaybackContext& context) {
  if (context.image_sequence) return;
  double clock;
  if (context.HasVideo()) {
    clock = ShownVideoClock(context);
  } else if (context.HasAudio() && context.audio_output) {
    clock = context.audio_output->Clock();
  } else {
    return;
  }
  int64_t position = ToPlayerTime(context, clock);
  const int64_t audio_duration = context.audio_duration;
  if (!context.HasVideo() && audio_duration > 0 && position >= audio_duration &&
      position < context.duration)
    position = context.duration;
  player_.current_position_ = position;
  bool report = false;
  {
    std::lock_guard lock(position_mutex_);
    if (context.duration > 0 && position >= context.duration) {
      position = context.duration;
      // The end itself is always reported.
      if (position != last_reported_) last_reported_ = 0;
    }
    if (!position_reported_ || std::llabs(position - last_reported_) > kPositionStep) {
      position_reported_ = true;
      last_reported_ = position;
      report = true;
    }
  }
  if (report && HasHandler(&Handlers::on_position)) ring_.Put({PlayerEvent::kPosition, position});
  if (!context.live_capture && !context.end_reported && context.end_reached) {
    if (context.HasVideo()) context.end_reported = true;
    RaiseState(psEnd);
  }
}

void PlayerCore::HookPicture(PlaybackContext& context, Overlay& overlay, double pts) {
  if (!player_.Hook()) return;
  const Handlers handlers = CurrentHandlers();
  if (!handlers.on_hook) return;
  AVFrame picture = PictureOf(overlay);
  auto& logger = TEngineLogger::Instance();
  if (!hook_converter_.ToRgb(picture)) {
    logger.Log(&player_, llError, kToRgbFailure);
    return;
  }
  Bitmap24& bitmap = hook_converter_.Bitmap();
  try {
    std::lock_guard canvas(bitmap.Canvas());
    handlers.on_hook(&player_, &bitmap, ToPlayerTime(context, pts));
  } catch (const std::exception& error) {
    logger.Log(&player_, llError, std::string("Error occurs OnHook: ") + error.what());
    return;
  }
  if (!hook_converter_.FromRgb(picture)) logger.Log(&player_, llError, kFromRgbFailure);
}

Bitmap24* PlayerCore::CurrentFrame(int64_t* pts) {
  Bitmap24& bitmap = frame_converter_.Bitmap();
  std::lock_guard lock(player_mutex_);
  if (!context_ || !context_->HasVideo()) {
    bitmap.SetSize(0, 0);
    if (pts) *pts = -1;
    return &bitmap;
  }
  PlaybackContext& context = *context_;
  // The size pictures are shown at: the coded size, turned as the stream asks.
  const AVCodecContext& decoder = *context.video.decoder;
  const ShownPicture shown =
      ShownPictureOf(decoder.width, decoder.height, decoder.sample_aspect_ratio, context.turn);
  PictureQueue& queue = context.pictures;
  std::lock_guard queue_lock(queue.mutex);
  // The picture waiting to be shown, or when none waits the one on screen.
  const int index = queue.count == 0 && queue.last_shown >= 0 ? queue.last_shown : queue.read_index;
  PictureSlot& slot = queue.slots[index];
  if (!slot.overlay) {
    if (pts) *pts = ToPlayerTime(context, slot.pts);
    bitmap.SetSize(shown.width, shown.height);
    std::fill(bitmap.Data(), bitmap.Data() + bitmap.SizeBytes(), 0);
    return &bitmap;
  }
  std::lock_guard overlay_lock(slot.overlay->Lock());
  if (pts) *pts = ToPlayerTime(context, slot.pts);
  if (!frame_converter_.ToRgb(PictureOf(*slot.overlay))) bitmap.SetSize(0, 0);
  return &bitmap;
}

}  // namespace korvex::engine
