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
      decoded_(av_frame_alloc()),
      filtered_(av_frame_alloc()) {
  if (!decoded_ || !filtered_) Fail("av_mallocz fail");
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
  clockid_t clock{};
  timespec used{};
  if (pthread_getcpuclockid(const_cast<std::thread&>(thread_).native_handle(), &clock) != 0 ||
      clock_gettime(clock, &used) != 0)
    return 0;
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

void PictureStage::Run() {
  DecodeWork work{decoded_.get(), filtered_.get(), this, &hooked_frames_};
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
      Push(std::move(end));
      if (!packet) return;
    }
  } catch (const Abandoned&) {
  } catch (...) {
    Result failure;
    failure.failure = std::current_exception();
    Push(std::move(failure));
  }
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
