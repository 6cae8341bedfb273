// The picture work of a task on a thread of its own: while the task's thread reads packets,
// encodes and writes, this thread decodes the video stream's packets, turns, pre-processes
// (the frame hook) and filters the pictures, and hands them back through a short queue. The
// pictures are written strictly in the order they were decoded, on the task's thread, so the
// encoders and the muxer see exactly what they would see without the stage.
//
// When the pictures go to a frame hook and the machine has more than one processor, the
// pre-processing and filtering move to a second thread of the stage, the hook thread: the
// decoding thread hands it each turned picture, and everything else it would hand back (the
// ends of packets, a failure) through the same queue, so the hook works on one picture while
// the next is decoded, and the task's thread still gets every result in the order of the
// single thread. Only the hook thread then pre-processes, filters and counts the pictures.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/library_objects.h"
#include "engine/transcoder/transcoder_state.h"

namespace korvex::engine {

class PictureStage final : private PictureReceiver, private PictureHandOff {
 public:
  // The input stream whose picture work can move to a stage without changing anything the task
  // writes, or -1: the owner lets the frame call-out run on another thread, the task reads one file
  // whose only decoded video stream is the sync stream of what it feeds, and nothing of the loop's
  // reading order depends on how far that video is written (frame limits, a size limit, joined
  // inputs, input sync, rate emulation, or the timestamp repair of formats with discontinuities).
  static int StreamFor(const TranscoderState& state);

  // Starts the thread; the stage is the state's `pictures` until it is destroyed.
  PictureStage(TranscoderState& state, int ist_index);
  // Stops the thread, abandoning what it still holds.
  ~PictureStage() override;
  PictureStage(const PictureStage&) = delete;
  PictureStage& operator=(const PictureStage&) = delete;

  bool Takes(int ist_index) const { return ist_index == ist_index_; }
  // Hands a packet of the stream to the thread, writing the pictures that are ready while the
  // queue is full.
  void Submit(const AVPacket& packet);
  // Writes the pictures that are ready, without waiting for more.
  void WriteReady();
  // Flushes the decoder and the filters and writes every picture still to come; a failure of
  // the picture work is raised here or by the other calls, in its place among the pictures.
  void Finish();
  // Processor time the stage's threads have used, in seconds.
  double CpuSeconds() const;
  // True when the stage runs the hook thread.
  bool HasHookThread() const { return hook_thread_on_; }

 private:
  // What the thread hands back, in order: a picture, the end of a packet, or a failure.
  struct Result {
    int hooked_frames = 0;  // pictures pre-processed when the result was made
    FramePtr picture;
    bool filtered = false;
    int64_t time_us = 0;
    bool packet_end = false;
    bool decoded = true;  // of a packet end
    bool flush = false;   // the packet end of the flush
    std::exception_ptr failure;
  };

  // What the decoding thread hands the hook thread, in order: a turned picture to finish, the
  // filters' flush, or a result to pass on in its place.
  struct Handed {
    FramePtr picture;
    int64_t time_us = 0;
    bool filter_flush = false;
    std::optional<Result> result;
  };

  void Run();
  void RunHookThread();
  void Take(AVFrame& picture, bool filtered, int64_t time_us) override;
  void Hand(AVFrame& picture, int64_t time_us) override;
  void HandFilterFlush(int64_t time_us) override;
  // Queues a result of the decoding thread: straight back, or after the pictures handed over.
  void PassOn(Result result);
  void HandOver(Handed item);
  void Push(Result result);
  // Writes one result; true when it ended the flush.
  bool Write(Result& result);
  // Takes the oldest result if there is one (the lock held).
  bool PopResult(Result& result);

  TranscoderState& state_;
  const int ist_index_;
  const bool hook_thread_on_;
  FramePtr decoded_;
  FramePtr filtered_;
  int hooked_frames_ = 0;  // the count of the thread that pre-processes

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<PacketPtr> packets_;  // a null entry asks for the flush
  std::deque<Result> results_;
  int pictures_queued_ = 0;
  std::deque<Handed> handed_;  // to the hook thread
  int pictures_handed_ = 0;
  bool closing_ = false;
  std::thread thread_;
  std::thread hook_thread_;
};

}  // namespace korvex::engine
