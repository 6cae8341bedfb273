#include "engine/player/packet_queue.h"

#include <gtest/gtest.h>

#include <thread>

namespace korvex::engine {
namespace {

PacketPtr PacketOfSize(int size, int stream_index = 0) {
  PacketPtr packet(av_packet_alloc());
  EXPECT_EQ(av_new_packet(packet.get(), size), 0);
  packet->stream_index = stream_index;
  return packet;
}

// The byte count holds each packet's size plus the fixed overhead; packets come out in order,
// the flush marker keeps its identity and the empty drain packet its stream.
TEST(PacketQueueTest, CountsBytesAndKeepsOrderAndMarkers) {
  PacketQueue queue;
  queue.Start();  // the flush marker comes first
  EXPECT_EQ(queue.Packets(), 1);
  EXPECT_EQ(queue.Bytes(), kQueuedPacketOverhead);
  ASSERT_TRUE(queue.Put(*PacketOfSize(1000)));
  ASSERT_TRUE(queue.PutEmpty(3));
  EXPECT_EQ(queue.Packets(), 3);
  EXPECT_EQ(queue.Bytes(), 1000 + 3 * kQueuedPacketOverhead);

  PacketPtr out(av_packet_alloc());
  ASSERT_EQ(queue.Get(*out, false), 1);
  EXPECT_TRUE(IsFlushPacket(*out));
  av_packet_unref(out.get());
  ASSERT_EQ(queue.Get(*out, false), 1);
  EXPECT_EQ(out->size, 1000);
  EXPECT_FALSE(IsFlushPacket(*out));
  av_packet_unref(out.get());
  ASSERT_EQ(queue.Get(*out, false), 1);
  EXPECT_EQ(out->size, 0);
  EXPECT_EQ(out->stream_index, 3);
  av_packet_unref(out.get());
  EXPECT_EQ(queue.Get(*out, false), 0);
  EXPECT_EQ(queue.Bytes(), 0);
}

// Abort wakes a blocked reader; puts are refused until the queue is started again.
TEST(PacketQueueTest, AbortWakesABlockedReaderAndRefusesPuts) {
  PacketQueue queue;
  queue.Start();
  queue.Flush();
  int result = 0;
  std::thread reader([&] {
    PacketPtr out(av_packet_alloc());
    result = queue.Get(*out, true);
  });
  queue.Abort();
  reader.join();
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(queue.Put(*PacketOfSize(10)));
  queue.Start();
  EXPECT_TRUE(queue.Put(*PacketOfSize(10)));
}

}  // namespace
}  // namespace korvex::engine
