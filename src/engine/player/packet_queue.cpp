#include "engine/player/packet_queue.h"

#include <cstring>

namespace korvex::engine {

namespace {

constexpr uint8_t kFlushText[] = "FLUSH";

// A copy with data of its own, so that the demux thread and a decoding thread never share a
// buffer that either of them may be the last to release. An empty packet (the end-of-input
// drain) stays without data.
bool Duplicate(const AVPacket& packet, AVPacket& copy) {
  if (packet.data) {
    if (av_new_packet(&copy, packet.size) < 0) return false;
    std::memcpy(copy.data, packet.data, packet.size);
  }
  if (av_packet_copy_props(&copy, &packet) < 0) return false;
  copy.stream_index = packet.stream_index;
  copy.flags = packet.flags;
  return true;
}

}  // namespace

const uint8_t* FlushPacketData() { return kFlushText; }

bool IsFlushPacket(const AVPacket& packet) { return packet.data == kFlushText; }

void PacketQueue::Start() {
  {
    std::lock_guard lock(mutex_);
    aborted_ = false;
  }
  PutFlush();
}

void PacketQueue::Abort() {
  {
    std::lock_guard lock(mutex_);
    aborted_ = true;
  }
  arrived_.notify_all();
}

void PacketQueue::Flush() {
  std::lock_guard lock(mutex_);
  packets_.clear();
  bytes_ = 0;
}

bool PacketQueue::Put(const AVPacket& packet) {
  PacketPtr copy(av_packet_alloc());
  if (!copy) return false;
  if (IsFlushPacket(packet)) {
    // No reference: the marker's data is ours and must keep its address.
    copy->data = const_cast<uint8_t*>(kFlushText);
    copy->size = 0;
  } else if (!Duplicate(packet, *copy)) {
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    if (aborted_) return false;
    bytes_ += copy->size + kQueuedPacketOverhead;
    packets_.push_back(std::move(copy));
  }
  arrived_.notify_one();
  return true;
}

bool PacketQueue::PutFlush() {
  AVPacket marker{};
  marker.data = const_cast<uint8_t*>(kFlushText);
  return Put(marker);
}

bool PacketQueue::PutEmpty(int stream_index) {
  AVPacket empty{};
  empty.stream_index = stream_index;
  empty.pts = empty.dts = AV_NOPTS_VALUE;
  empty.pos = -1;
  return Put(empty);
}

int PacketQueue::Get(AVPacket& packet, bool block) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (aborted_) return -1;
    if (!packets_.empty()) {
      PacketPtr head = std::move(packets_.front());
      packets_.pop_front();
      bytes_ -= head->size + kQueuedPacketOverhead;
      av_packet_move_ref(&packet, head.get());
      return 1;
    }
    if (!block) return 0;
    arrived_.wait(lock);
  }
}

int PacketQueue::Packets() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(packets_.size());
}

int64_t PacketQueue::Bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

bool PacketQueue::Aborted() const {
  std::lock_guard lock(mutex_);
  return aborted_;
}

}  // namespace korvex::engine
