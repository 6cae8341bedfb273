#include "engine/transcoder/picture_stage.h"

#include <pthread.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <utility>

namespace korvex::engine {

namespace {

// Enough to keep both threads busy across the decoder's reordering; few enough that memory
// stays flat.
constexpr size_t kPacketsAhead = 4;
constexpr int kPicturesAhead = 3;
// Decoded pictures waiting for the hook thread: two let the decoder run one picture ahead
// while the hook works, and hold at most two more decoded pictures in memory.
constexpr int kPicturesHanded = 2;

// A hook thread pays where a frame hook makes the picture work long and a second processor
// can take it beside the decoding.
bool WantsHookThread(const TranscoderState& s) {
  return std::thread::hardware_concurrency() >= 2 &&
         (s.callouts->HookPresent() || s.hook_modules.Active());
}

double ThreadCpuSeconds(std::thread& thread) {
  clockid_t clock{};
  timespec used{};
  if (!thread.joinable() || pthread_getcpuclockid(thread.native_handle(), &clock) != 0 ||
      clock_gettime(clock, &used) != 0)
    return 0;
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// Ends the picture work when the stage closes while the thread waits to hand a picture over.
struct Abandoned {};

}  // namespace

int PictureStage::StreamFor(const TranscoderState& s) {
  const TranscoderSettings& settings = s.settings;
  if (!s.pipelined || !s.callouts->PreprocessOnAnyThread() || s.join_mode ||
      s.input_files.size() != 1)
    return -1;
  if (settings.input_sync || settings.rate_emulation || settings.file_size_limit > 0 ||
      settings.max_frames[0] != INT_MAX)
    return -1;
  const AVInputFormat& format = *s.input_files.front().context->iformat;
  if ((format.flags & AVFMT_TS_DISCONT) && !settings.copy_ts) return -1;
  int chosen = -1;
  for (size_t i = 0; i < s.input_streams.size(); ++i) {
    const InputStream& ist = s.input_streams[i];
    if (!ist.decoding_needed || !ist.decoder || ist.decoder->codec_type != AVMEDIA_TYPE_VIDEO)
      continue;
    if (chosen >= 0) return -1;
    chosen = static_cast<int>(i);
  }
  if (chosen < 0) return -1;
  // The stream's time belongs to the stage's thread: only what it feeds may be timed by it.
  for (const OutputStream& ost : s.output_streams) {
    if ((ost.sync_index == chosen) != (ost.source_index == chosen)) return -1;
  }
  return chosen;
}

PictureStage::PictureStage(TranscoderState& state, int ist_index)
    : state_(state),
      ist_index_(ist_index),
      hook_thread_on_(WantsHookThread(state)),
      decoded_(av_frame_alloc()),
      filtered_(av_frame_alloc()) {
  if (!decoded_ || !filtered_) Fail("av_mallocz fail");
  if (hook_thread_on_) hook_thread_ = std::thread([this] { RunHookThread(); });
  thread_ = std::thread([this] { Run(); });
  state_.pictures = this;
}

PictureStage::~PictureStage() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
  if (hook_thread_.joinable()) hook_thread_.join();
  state_.pictures = nullptr;
}

void PictureStage::Submit(const AVPacket& packet) {
  // A copy of the data rather than a second reference: the thread then owns every byte it
  // reads, and the reader's buffer can go whenever this thread is done with it.
  PacketPtr copy(av_packet_alloc());
  if (!copy || av_new_packet(copy.get(), packet.size) < 0 ||
      av_packet_copy_props(copy.get(), &packet) < 0)
    Fail("av_mallocz fail");
  if (packet.size > 0) std::memcpy(copy->data, packet.data, static_cast<size_t>(packet.size));
  for (;;) {
    Result result;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !results_.empty() || packets_.size() < kPacketsAhead; });
      if (packets_.size() < kPacketsAhead) {
        packets_.push_back(std::move(copy));
        break;
      }
      PopResult(result);
    }
    changed_.notify_all();
    Write(result);
  }
  changed_.notify_all();
}

void PictureStage::WriteReady() {
  for (;;) {
    Result result;
    {
      std::lock_guard lock(mutex_);
      if (!PopResult(result)) return;
    }
    changed_.notify_all();
    Write(result);
  }
}

void PictureStage::Finish() {
  {
    std::lock_guard lock(mutex_);
    packets_.push_back(nullptr);
  }
  changed_.notify_all();
  for (;;) {
    Result result;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !results_.empty(); });
      PopResult(result);
    }
    changed_.notify_all();
    if (Write(result)) return;
  }
}

double PictureStage::CpuSeconds() const {
  return ThreadCpuSeconds(const_cast<std::thread&>(thread_)) +
         ThreadCpuSeconds(const_cast<std::thread&>(hook_thread_));
}

void PictureStage::Run() {
  DecodeWork work{decoded_.get(), filtered_.get(), this, &hooked_frames_,
                  hook_thread_on_ ? this : nullptr};
  try {
    for (;;) {
      PacketPtr packet;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return closing_ || !packets_.empty(); });
        if (closing_) return;
        packet = std::move(packets_.front());
        packets_.pop_front();
      }
      changed_.notify_all();
      Result end;
      end.packet_end = true;
      end.flush = !packet;
      end.decoded = DecodePictures(state_, ist_index_, packet.get(), work);
      PassOn(std::move(end));
      if (!packet) return;
    }
  } catch (const Abandoned&) {
  } catch (...) {
    Result failure;
    failure.failure = std::current_exception();
    PassOn(std::move(failure));
  }
}

void PictureStage::RunHookThread() {
  DecodeWork work{nullptr, filtered_.get(), this, &hooked_frames_, nullptr};
  try {
    for (;;) {
      Handed item;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return closing_ || !handed_.empty(); });
        if (closing_) return;
        item = std::move(handed_.front());
        handed_.pop_front();
        if (item.picture) --pictures_handed_;
      }
      changed_.notify_all();
      if (item.result) {
        // The flush's end and a failure are the last results of the decoding thread.
        const bool last = item.result->flush || item.result->failure;
        Push(std::move(*item.result));
        if (last) return;
      } else if (item.filter_flush) {
        FlushPictureFilters(state_, ist_index_, item.time_us, work);
      } else {
        FinishPicture(state_, ist_index_, *item.picture, item.time_us, work);
      }
    }
  } catch (const Abandoned&) {
  } catch (...) {
    Result failure;
    failure.failure = std::current_exception();
    Push(std::move(failure));
  }
}

void PictureStage::Hand(AVFrame& picture, int64_t time_us) {
  Handed item;
  item.picture.reset(av_frame_alloc());
  if (!item.picture) Fail("av_mallocz fail");
  av_frame_move_ref(item.picture.get(), &picture);
  item.time_us = time_us;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return closing_ || pictures_handed_ < kPicturesHanded; });
    if (closing_) throw Abandoned{};
  }
  HandOver(std::move(item));
}

void PictureStage::HandFilterFlush(int64_t time_us) {
  Handed item;
  item.filter_flush = true;
  item.time_us = time_us;
  HandOver(std::move(item));
}

void PictureStage::PassOn(Result result) {
  if (!hook_thread_on_) {
    Push(std::move(result));
    return;
  }
  Handed item;
  item.result = std::move(result);
  HandOver(std::move(item));
}

void PictureStage::HandOver(Handed item) {
  {
    std::lock_guard lock(mutex_);
    if (item.picture) ++pictures_handed_;
    handed_.push_back(std::move(item));
  }
  changed_.notify_all();
}

void PictureStage::Take(AVFrame& picture, bool filtered, int64_t time_us) {
  Result result;
  result.picture.reset(av_frame_alloc());
  if (!result.picture) Fail("av_mallocz fail");
  av_frame_move_ref(result.picture.get(), &picture);
  result.filtered = filtered;
  result.time_us = time_us;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return closing_ || pictures_queued_ < kPicturesAhead; });
    if (closing_) throw Abandoned{};
  }
  Push(std::move(result));
}

void PictureStage::Push(Result result) {
  result.hooked_frames = hooked_frames_;
  {
    std::lock_guard lock(mutex_);
    if (result.picture) ++pictures_queued_;
    results_.push_back(std::move(result));
  }
  changed_.notify_all();
}

bool PictureStage::PopResult(Result& result) {
  if (results_.empty()) return false;
  result = std::move(results_.front());
  results_.pop_front();
  if (result.picture) --pictures_queued_;
  return true;
}

bool PictureStage::Write(Result& result) {
  if (result.failure) std::rethrow_exception(result.failure);
  // Previews count the pictures decoded up to the one they show, as without the stage.
  state_.hooked_frames = result.hooked_frames;
  if (result.picture) {
    WritePicture(state_, ist_index_, *result.picture, result.filtered, result.time_us);
    return false;
  }
  if (!result.flush)
    NoteDecodeResult(state_, state_.input_streams[static_cast<size_t>(ist_index_)], result.decoded);
  return result.flush;
}

}  // namespace korvex::engine
