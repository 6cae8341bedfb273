// One stream's queue of demuxed packets, between the demux thread and the stream's decoder.
// The queue owns copies of the packets. A flush marker travels through it like a packet so that
// the decoder learns where a seek cut the stream: it is the player's own packet whose data
// points at a fixed text, recognised by that pointer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

extern "C" {
#include <libavcodec/packet.h>
}

#include "engine/library_objects.h"

namespace korvex::engine {

// Every queued packet counts this much beside its data (the list entry's share).
inline constexpr int64_t kQueuedPacketOverhead = 72;

// The flush marker's data: receivers compare the data pointer, never the text.
const uint8_t* FlushPacketData();
bool IsFlushPacket(const AVPacket& packet);

class PacketQueue {
 public:
  PacketQueue() = default;
  ~PacketQueue() { Flush(); }
  PacketQueue(const PacketQueue&) = delete;
  PacketQueue& operator=(const PacketQueue&) = delete;

  // Makes the queue usable again after Abort and queues the flush marker first.
  void Start();
  // Wakes every waiting Get, which then returns -1, as every later Get does.
  void Abort();
  // Frees every queued packet.
  void Flush();

  // Queues a copy of `packet` (its data is referenced or duplicated); the flush marker is
  // queued as it is. False when the queue was aborted or memory ran out.
  bool Put(const AVPacket& packet);
  bool PutFlush();
  // Queues an empty packet for `stream_index`: the end-of-input drain for a decoder.
  bool PutEmpty(int stream_index);

  // Moves the oldest packet into `packet` (which must be blank) and returns 1; 0 when the queue
  // is empty and `block` is false; -1 when aborted. A blocking get waits for a packet or abort.
  int Get(AVPacket& packet, bool block);

  int Packets() const;
  // Sum of the queued packets' sizes plus kQueuedPacketOverhead each.
  int64_t Bytes() const;
  bool Aborted() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<PacketPtr> packets_;  // guarded by mutex_, like the two fields below
  int64_t bytes_ = 0;
  bool aborted_ = false;
};

}  // namespace korvex::engine
