/*
 * Runs one file's playback from open to close. Open stops any earlier playback, starts SDL's
 * audio, event and timer subsystems, builds a PlaybackContext whose demux thread must finish
 * start-up, and then starts a refresh ticker, the playback thread and the event thread. The
 * refresh ticker and the control calls post SDL user events; the playback thread takes them under
 * player_mutex_ and either drives the PictureDisplay or closes the context. Position and state
 * reports go through ring_ to the event thread, which calls the user's handlers. Stop posts a quit
 * event and waits for both threads; CloseContext joins the context's threads before it frees the
 * context.
 */
#include "engine/player/player_core.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <stdexcept>

#include "engine/engine_logger.h"
#include "engine/engine_texts.h"
#include "engine/player/demux_thread.h"
#include "engine/player/video_decoder.h"
#include "platform/main_thread.h"

namespace korvex::engine {

namespace {

using platform::MainThread;
using std::chrono::milliseconds;

// These are the subsystems started at each open and shut down by ShutDownOutput; video is not
// among them, because pictures go to the VideoSurface.
constexpr Uint32 kOutputSystems = SDL_INIT_AUDIO | SDL_INIT_EVENTS | SDL_INIT_TIMER;

// The audio back end a driver choice names on this system; empty leaves the choice to the
// library (and to SDL_AUDIODRIVER in the environment).
const char* AudioDriverName(TAudioDriver driver) {
  // Only two driver choices name a back end; any other value gives the empty string, which makes
  // StartOutput leave SDL_AUDIODRIVER as it is.
  switch (driver) {
    case adDirectSound:
      return "pulseaudio";
    case adWaveOut:
      return "alsa";
    default:
      return "";
  }
}

void LogAt(const TEngineComponent* sender, TLogLevel level, const std::string& text) {
  TEngineLogger::Instance().Log(sender, level, text);
}

}  // namespace

PlayerCore::PlayerCore(TCustomMediaPlayer& player) : player_(player) {}

// The handlers are cleared first, so while Stop(true) waits for the threads, Deliver finds no
// handler to call.
PlayerCore::~PlayerCore() {
  DetachHandlers();
  Stop(true);
}

void PlayerCore::DetachHandlers() {
  std::lock_guard lock(handlers_mutex_);
  handlers_ = {};
}

// Returns a copy, so callers invoke handlers without holding handlers_mutex_, and a DetachHandlers
// running at the same time cannot change them in the middle of a call.
PlayerCore::Handlers PlayerCore::CurrentHandlers() {
  std::lock_guard lock(handlers_mutex_);
  return handlers_;
}

void PlayerCore::SetLastError(const std::string& text) { player_.last_err_msg_ = text; }

void PlayerCore::Fail(const std::string& text) {
  SetLastError(text);
  LogAt(&player_, llError, text);
}

void PlayerCore::AttachProbe(AVFormatContext* input) { player_.probe_->AttachContext(input); }

bool PlayerCore::StartOutput() {
  const char* audio_driver = AudioDriverName(player_.AudioDriver());
  // The last argument 1 overwrites any value already in the environment; it must be set before
  // SDL_InitSubSystem, which picks the driver.
  if (*audio_driver) SDL_setenv("SDL_AUDIODRIVER", audio_driver, 1);
  // Ctrl+C and the like stay the program's own business.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(kOutputSystems) != 0) {
    Fail(Format("Could not initialize SDL with ScreenHandle(%u): %s", 0u, SDL_GetError()));
    return false;
  }
  // Marks that this init must be matched by one SDL_QuitSubSystem; the exchange in ShutDownOutput
  // makes repeated shutdowns quit only once.
  output_up_ = true;
  const char* driver = SDL_GetCurrentAudioDriver();
  TEngineLogger::Instance().LogFormat(&player_, llDebug, "using audio driver: %s\n",
                                      driver ? driver : "none");
  // The user event type is registered once and kept across opens. If SDL returns (Uint32)-1,
  // event_type_ stays 0 and registration is tried again at the next open.
  if (event_type_ == 0) {
    const Uint32 type = SDL_RegisterEvents(1);
    if (type != static_cast<Uint32>(-1)) event_type_ = type;
  }
  return true;
}

void PlayerCore::ShutDownOutput() {
  if (output_up_.exchange(false)) SDL_QuitSubSystem(kOutputSystems);
}

// The PlaybackEvent travels in user.code; PlaybackThread acts only on messages of event_type_ and
// casts the code back in HandleEvent.
void PlayerCore::PostEvent(PlaybackEvent event) {
  SDL_Event message{};
  message.type = event_type_;
  message.user.code = static_cast<Sint32>(event);
  SDL_PushEvent(&message);
}

bool PlayerCore::StartContext(const std::string& file_name, VideoSurface* surface,
                              bool start_paused) {
  PlaybackSettings settings;
  settings.disable_audio = player_.DisableAudio();
  settings.disable_video = player_.DisableVideo();
  settings.disable_display = player_.DisableDisplay();
  settings.frame_width = player_.FrameWidth();
  settings.frame_height = player_.FrameHeight();
  // The context keeps a pointer to the player's live aspect ratio, so a later change reaches the
  // drawing without a reopen.
  settings.aspect_ratio = &player_.aspect_ratio_;
  std::unique_ptr<PlaybackContext> context;
  try {
    context = std::make_unique<PlaybackContext>(
        *this, signals_, settings, settings.disable_display ? nullptr : surface, file_name);
  } catch (const std::bad_alloc&) {
    Fail("av_mallocz() failed.");
    return false;
  }
  // A paused open starts the countdown at 1, so the first pictures are still queued while paused.
  if (start_paused) {
    context->paused = true;
    context->paused_open_countdown = 1;
    signals_.step = false;
  }
  try {
    context->demux_thread = std::thread(RunDemux, std::ref(*context));
  } catch (const std::system_error&) {
    Fail("SDL_CreateThread() failed.");
    return false;
  }
  // Polls every 10 ms until the demux start-up leaves status 0. On failure it also waits for -2
  // (cleanup finished) and joins, so the thread is done with the context before the unique_ptr
  // frees it on return.
  MainThread::WaitPumping([&] { return context->startup_status != 0; }, milliseconds::max(),
                          milliseconds(10));
  if (context->startup_status != 1) {
    MainThread::WaitPumping([&] { return context->startup_status == -2; }, milliseconds::max(),
                            milliseconds(10));
    context->demux_thread.join();
    return false;
  }
  // A file without video shows the waveform instead, unless display is disabled.
  if (!context->HasVideo() && !settings.disable_display) context->show_waveform = true;
  PlaybackContext& running = *context;
  // The exchange on refresh_pending posts at most one kRefresh until HandleEvent clears the flag,
  // so a slow playback thread is not flooded. Ticks come every 20 ms for the waveform and every 5
  // ms for pictures, until CloseContext sets abort_request and joins the thread.
  running.refresh_thread = std::thread([&running] {
    while (!running.abort_request) {
      if (!running.refresh_pending.exchange(true)) running.host.PostEvent(PlaybackEvent::kRefresh);
      std::this_thread::sleep_for(milliseconds(running.show_waveform ? 20 : 5));
    }
  });
  // display_ and context_ are published together under the lock that the playback thread holds
  // while it handles events, so it never sees one without the other.
  std::lock_guard lock(player_mutex_);
  display_ =
      std::make_unique<PictureDisplay>(running, player_.screen_width_, player_.screen_height_);
  context_ = std::move(context);
  return true;
}

void PlayerCore::ReportFileOpen(VideoSurface* surface) {
  PlaybackContext* context;
  {
    std::lock_guard lock(player_mutex_);
    context = context_.get();
  }
  // Image sequences report a duration of 0, and the frame size stays -1 × -1 when there is no
  // video or the decoder's width is unknown.
  const int64_t duration = context->image_sequence ? 0 : context->duration;
  int frame_width = -1, frame_height = -1;
  if (context->HasVideo() && context->video.decoder->width > 0) {
    frame_width = context->video.decoder->width;
    frame_height = context->video.decoder->height;
  }
  if (player_.OnFileOpen) {
    // The handler may change the screen size through its by-reference arguments; the values are
    // copied out of the atomics and back, because an atomic cannot bind to int&.
    auto report = [&] {
      int screen_width = player_.screen_width_, screen_height = player_.screen_height_;
      player_.OnFileOpen(&player_, duration, frame_width, frame_height, screen_width,
                         screen_height);
      player_.screen_width_ = screen_width;
      player_.screen_height_ = screen_height;
    };
    if (player_.TriggerEventInMainThread())
      MainThread::Run(report);
    else
      report();
  }
  // If either dimension is still 0 after the handler, the output area takes the surface's current
  // size.
  if (surface && (player_.screen_width_ == 0 || player_.screen_height_ == 0)) {
    const SurfaceSize size = surface->Size();
    player_.screen_width_ = size.width;
    player_.screen_height_ = size.height;
  }
}

bool PlayerCore::Open(const std::string& file_name, VideoSurface* surface, bool start_paused) {
  if (!player_.AVLibLoaded()) {
    Fail("libav or libsdl not loaded.");
    return false;
  }
  // Opening lets the caller's events through while the file starts; an Open from one of them
  // would start a second playback under the first, which nothing could stop.
  if (opening_) {
    Fail("Another file is being opened.");
    return false;
  }
  // Clears opening_ on every return path, including the failures below.
  struct OpeningMark {
    bool& opening;
    explicit OpeningMark(bool& flag) : opening(flag) { opening = true; }
    ~OpeningMark() { opening = false; }
  } mark(opening_);
  // Waits for the earlier playback's threads to end before SDL is started again for this file.
  Stop(true);
  if (!StartOutput()) return false;
  if (player_.DisableDisplay()) player_.SetDisableVideo(true);
  {
    std::lock_guard lock(handlers_mutex_);
    // The handlers are taken once per open; changes to the player's handlers after this are seen
    // only at the next open.
    handlers_ = {player_.OnPosition, player_.OnState, player_.OnHook};
  }
  {
    std::lock_guard lock(position_mutex_);
    position_reported_ = false;
  }
  // Drops reports still queued from the previous file.
  ring_.Clear();
  if (!StartContext(file_name, surface, start_paused)) {
    ShutDownOutput();
    return false;
  }
  {
    std::lock_guard lock(player_mutex_);
    file_name_ = file_name;
  }
  ReportFileOpen(surface);
  // Reset before the threads start, so the event thread and WaitForPlaybackThread do not see the
  // previous file's finish.
  playback_finished_.Reset();
  event_thread_done_ = false;
  event_thread_ = std::thread([this] { EventThread(); });
  playback_thread_ = std::thread([this] { PlaybackThread(); });
  return true;
}

// Runs with player_mutex_ held and context_ set. A refresh first makes the output area follow the
// surface, then shows the due picture, and only then clears refresh_pending so the ticker can post
// again.
void PlayerCore::HandleEvent(uint32_t code) {
  switch (static_cast<PlaybackEvent>(code)) {
    case PlaybackEvent::kRefresh:
      display_->FollowSurfaceSize();
      display_->Refresh(true);
      context_->refresh_pending = false;
      break;
    case PlaybackEvent::kAllocate:
      display_->AllocateSlot();
      break;
    case PlaybackEvent::kReAspect:
      display_->Redraw(true);
      break;
    case PlaybackEvent::kQuit:
      CloseContext();
      break;
  }
}

void PlayerCore::PlaybackThread() {
  RaiseState(psPlay);
  try {
    for (;;) {
      SDL_Event message;
      // The 100 ms timeout makes the loop check context_ again even when no event arrives.
      const bool got = SDL_WaitEventTimeout(&message, 100) != 0;
      std::lock_guard lock(player_mutex_);
      if (!context_) break;
      if (!got) continue;
      if (message.type == SDL_QUIT) {
        CloseContext();
        break;
      }
      if (message.type != event_type_) continue;
      HandleEvent(static_cast<uint32_t>(message.user.code));
      if (!context_) break;
    }
  } catch (const std::exception& error) {
    LogAt(&player_, llFatal, std::string("PlayThread Exception: ") + error.what());
    std::lock_guard lock(player_mutex_);
    if (context_) CloseContext();
  }
  // playback_finished_ is set last, so waiters see the output shut down and the stop state raised.
  ShutDownOutput();
  RaiseState(psStop);
  playback_finished_.Set();
}

// Needs player_mutex_ held and context_ non-null.
void PlayerCore::CloseContext() {
  PlaybackContext& context = *context_;
  context.abort_request = true;
  // Wakes a decode thread that waits for a free picture slot or for its overlay.
  context.video.queue.Abort();
  {
    std::lock_guard lock(context.pictures.mutex);
    context.pictures.changed.notify_all();
  }
  // Both threads use the context, so they are joined before it is freed.
  if (context.demux_thread.joinable()) context.demux_thread.join();
  if (context.refresh_thread.joinable()) context.refresh_thread.join();
  if (context.surface) context.surface->Clear();
  // The display goes first because it holds a reference into the context.
  display_.reset();
  context_.reset();
  file_name_.clear();
  {
    std::lock_guard lock(position_mutex_);
    position_reported_ = false;
  }
  player_.current_position_ = -1;
  signals_.step = false;
  signals_.seek_in_progress = false;
  // Releases anyone waiting for a seek that will now never finish, such as Seek or
  // WaitBeforeToggle.
  signals_.seek_done.Set();
  // Does nothing if the output is already shut down.
  ShutDownOutput();
}

void PlayerCore::Deliver(const PlayerEvent& event) {
  const Handlers handlers = CurrentHandlers();
  std::function<void()> call;
  if (event.kind == PlayerEvent::kPosition && handlers.on_position) {
    call = [&] { handlers.on_position(&player_, event.value); };
  } else if (event.kind == PlayerEvent::kState && handlers.on_state) {
    call = [&] { handlers.on_state(&player_, static_cast<TPlayState>(event.value)); };
  }
  if (!call) return;
  if (player_.TriggerEventInMainThread())
    MainThread::Run(call);
  else
    call();
}

// Ends on a quit report, on a psStop state, or on a timeout once playback_finished_ is set.
void PlayerCore::EventThread() {
  for (;;) {
    const std::optional<PlayerEvent> event = ring_.Take(milliseconds(100));
    if (!event) {
      // A full ring may have lost the final report; the playback thread's end still ends this.
      if (playback_finished_.IsSet()) break;
      continue;
    }
    if (event->kind == PlayerEvent::kQuit) break;
    Deliver(*event);
    if (event->kind == PlayerEvent::kState && event->value == psStop) break;
  }
  event_thread_done_ = true;
}

void PlayerCore::WaitForPlaybackThread() {
  // The quit event is posted again while the playback thread has not taken it (the queue
  // may have been busy or shut down under it).
  for (int attempt = 1; !playback_finished_.IsSet(); ++attempt) {
    MainThread::WaitPumping([this] { return playback_finished_.IsSet(); }, milliseconds(100));
    if (playback_finished_.IsSet()) break;
    // Each attempt waits up to 100 ms, so reposts stop after about 2 seconds; after that the loop
    // only waits.
    if (attempt <= 20) {
      std::lock_guard lock(player_mutex_);
      if (context_) PostEvent(PlaybackEvent::kQuit);
    }
  }
  if (playback_thread_.joinable()) playback_thread_.join();
  // Keeps pumping main-thread work while it waits, because Deliver may hand handlers to
  // MainThread::Run.
  MainThread::WaitPumping([this] { return event_thread_done_.load(); });
  if (event_thread_.joinable()) event_thread_.join();
}

// A paused context is flipped back to running and stepping is cleared before the quit is posted.
// Without waiting, this call returns right after posting, and the playback thread closes the
// context itself.
void PlayerCore::Stop(bool wait_for_stop) {
  {
    std::lock_guard lock(player_mutex_);
    if (context_) {
      if (context_->paused) {
        FlipPause(*context_);
        signals_.step = false;
      }
      PostEvent(PlaybackEvent::kQuit);
    }
  }
  if (!wait_for_stop) return;
  if (playback_thread_.joinable() || event_thread_.joinable()) WaitForPlaybackThread();
  ShutDownOutput();
}

std::string PlayerCore::FileName() {
  std::lock_guard lock(player_mutex_);
  return file_name_;
}

TPlaybackStatistics PlayerCore::Statistics() {
  std::lock_guard lock(player_mutex_);
  // Gives all-zero statistics when no file is open.
  if (!context_) return {};
  return {context_->pictures_shown, context_->pictures_dropped_late,
          context_->pictures_dropped_decoding};
}

void PlayerCore::ReAspect() {
  std::lock_guard lock(player_mutex_);
  // The redraw itself happens on the playback thread, as a kReAspect event.
  if (context_) PostEvent(PlaybackEvent::kReAspect);
}

}  // namespace korvex::engine
