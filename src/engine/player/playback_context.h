// The state of one open file's playback: the input, the chosen streams with their packet
// queues and decoders, the picture queue, the clocks and the control flags that the pipeline's
// threads share. The player creates one per open file and frees it when the file closes.
//
// Ownership: fields set during the demux thread's start-up are read-only once `startup_status`
// is 1. Shared flags and clocks are atomics with one writer at a time; the picture queue's
// count, allocated flags and target times are guarded by its mutex.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

extern "C" {
#include <libavformat/avformat.h>
}

#include "engine/engine_component.h"
#include "engine/library_objects.h"
#include "engine/manual_reset_signal.h"
#include "engine/media_file_io.h"
#include "engine/player/overlay.h"
#include "engine/player/packet_queue.h"
#include "engine/player/player_types.h"
#include "engine/player/video_surface.h"

namespace korvex::engine {

class AudioOutput;
class SubtitleTrack;
struct PlaybackContext;

// What the player's playback thread is asked to do, through the event queue.
enum class PlaybackEvent { kRefresh, kAllocate, kQuit, kReAspect };

// What the pipeline asks of the player that runs it.
class PlaybackHost {
 public:
  virtual ~PlaybackHost() = default;
  // The component named in log lines.
  virtual const TEngineComponent* LogSender() const = 0;
  // Read for every sound block.
  virtual TAudioVolume Volume() const = 0;
  virtual bool Muted() const = 0;
  virtual void PostEvent(PlaybackEvent event) = 0;
  // The position update after a refresh (and at the end-of-input drain).
  virtual void UpdatePosition(PlaybackContext& context) = 0;
  virtual void RaiseState(TPlayState state) = 0;
  // Lets the picture hook draw on a picture about to be queued (overlay locked by the caller).
  virtual void HookPicture(PlaybackContext& context, Overlay& overlay, double pts) = 0;
  // Pauses after a single step's picture.
  virtual void TogglePause(PlaybackContext& context) = 0;
  // Why the file cannot be played (the demux thread's start-up).
  virtual void SetLastError(const std::string& text) = 0;
  // Points the player's probe at the open input (nullptr detaches).
  virtual void AttachProbe(AVFormatContext* input) = 0;
};

// The player's flags and events that outlive one open file but the pipeline sets.
struct PlayerSignals {
  ManualResetSignal seek_done{true};
  ManualResetSignal picture_after_seek{true};
  std::atomic<bool> step{false};
  std::atomic<bool> seek_in_progress{false};
};

// The player's properties as they were when the file was opened.
struct PlaybackSettings {
  bool disable_audio = false;
  bool disable_video = false;
  bool disable_display = false;
  int frame_width = 0, frame_height = 0;
  std::atomic<float>* aspect_ratio = nullptr;  // the player's, read at each drawing
};

// One chosen stream: its index (-1: none), its decoder and its packet queue.
struct StreamSlot {
  int index = -1;
  AVStream* stream = nullptr;
  CodecContextPtr decoder;
  PacketQueue queue;
  bool Open() const { return stream != nullptr; }
};

struct PictureSlot {
  double pts = 0;          // seconds
  double target_time = 0;  // wall-clock seconds when it is due; guarded by the queue's mutex
  int64_t pos = -1;        // byte position in the file
  // The overlay and its size are made and changed by the playback thread alone, at the size
  // the decode thread asks for (under the queue's mutex). The picture's own fields (time,
  // position, aspect, the decoded picture) are written with the overlay, under its lock.
  std::unique_ptr<Overlay> overlay;
  int width = 0, height = 0;
  int wanted_width = 0, wanted_height = 0;  // guarded by the queue's mutex
  bool allocated = false;                   // guarded by the queue's mutex
  AVRational sample_aspect{0, 1};
  // Subtitles are blended into the overlay once: a redraw of the same picture keeps them.
  bool subtitles_blended = false;
  FramePtr picture;  // the decoded picture it was copied from, kept until the slot is reused
};

struct PictureQueue {
  static constexpr int kSlots = 2;
  std::array<PictureSlot, kSlots> slots;
  int read_index = 0;   // playback thread
  int write_index = 0;  // video decode thread
  int count = 0;        // guarded by mutex
  int last_shown = -1;  // the slot drawn last; written by the playback thread, guarded by mutex
  std::mutex mutex;
  std::condition_variable changed;
};

struct PlaybackContext {
  PlaybackContext(PlaybackHost& host, PlayerSignals& signals, const PlaybackSettings& settings,
                  VideoSurface* surface, std::string file_name);
  ~PlaybackContext();
  PlaybackContext(const PlaybackContext&) = delete;
  PlaybackContext& operator=(const PlaybackContext&) = delete;

  PlaybackHost& host;
  PlayerSignals& signals;
  const PlaybackSettings settings;
  VideoSurface* const surface;  // nullptr: no picture output
  const std::string file_name;

  // Set by the demux thread's start-up.
  InputContextPtr input;
  int64_t start_time = 0;  // microseconds
  int64_t duration = -1;   // microseconds, -1 unknown
  bool image_sequence = false;
  bool live_capture = false;
  std::atomic<int64_t> audio_duration{-1};  // microseconds
  StreamSlot audio, video, subtitle;
  int turn = 0;  // clockwise degrees the video's pictures are turned before they are queued

  PictureQueue pictures;
  std::unique_ptr<AudioOutput> audio_output;
  std::unique_ptr<SubtitleTrack> subtitles;

  // Clocks, seconds. The video clock is the time of the next expected picture.
  std::atomic<double> video_clock{0};
  std::atomic<double> current_picture_time{0};
  std::atomic<double> current_picture_drift{0};
  std::atomic<int64_t> current_picture_pos{-1};
  std::atomic<double> frame_timer{0};  // wall clock
  double last_picture_time = -1;       // video decode thread; < 0: none
  double last_frame_delay = 0;         // video decode thread

  // Frame skipping.
  std::atomic<float> skip_ratio{1.0f};
  float skip_counter = 0;  // video decode thread

  // Control.
  std::atomic<bool> abort_request{false};
  std::atomic<bool> paused{false};
  std::atomic<bool> seek_request{false};
  // Written by Seek before seek_request is set, read by the demux thread after it saw it.
  int64_t seek_target = 0;
  int seek_flags = 0;
  // Where the latest seek lands, in seconds of the streams' clock: the demuxer goes to the key
  // frame before it, and the decoders drop what comes before it. < 0: keep everything. Written
  // by the demux thread before it queues the seek's flush packets, read by the decoders when
  // they take those packets.
  std::atomic<double> seek_start{-1};
  std::atomic<bool> refresh_pending{false};
  std::atomic<bool> show_waveform{false};
  std::atomic<bool> end_of_file{false};
  std::atomic<bool> end_reached{false};
  std::atomic<bool> end_reported{false};
  std::atomic<bool> eof_reported{false};
  std::atomic<bool> inside_read{false};
  std::atomic<bool> decode_while_paused{false};
  std::atomic<bool> seek_display_pending{false};
  std::atomic<bool> flushed_since_seek{false};
  // The demuxer's answer to the last read-pause request (AVERROR(ENOSYS) for files).
  std::atomic<int> read_pause_result{0};
  // 0 starting, 1 running, -1 failed and cleaning up, -2 failed and finished.
  std::atomic<int> startup_status{0};
  // With a paused open: 1 until the first picture is queued, 2 until the second, then 0.
  std::atomic<int> paused_open_countdown{0};

  // What happened to the pictures (playback and decode threads).
  std::atomic<int64_t> pictures_shown{0}, pictures_dropped_late{0}, pictures_dropped_decoding{0};

  // The output area, pixels; set when the output is (re)made.
  std::atomic<int> output_width{0}, output_height{0};

  std::thread demux_thread, video_thread, refresh_thread;

  bool HasVideo() const { return video.Open(); }
  bool HasAudio() const { return audio.Open(); }
};

// Wall-clock seconds on a steady clock.
double NowSeconds();

// The time of the picture on screen now, seconds: the shown picture's time while paused,
// else that time moved on by the wall clock since it was shown; the file's start before the
// first picture.
double ShownVideoClock(const PlaybackContext& context);

}  // namespace korvex::engine
