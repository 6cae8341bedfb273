#include "engine/player/event_ring.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvex::engine {
namespace {

using std::chrono::milliseconds;

std::vector<PlayerEvent> TakeAll(PlayerEventRing& ring) {
  std::vector<PlayerEvent> events;
  while (auto event = ring.Take(milliseconds(0))) events.push_back(*event);
  return events;
}

// Consecutive reports of one kind collapse into the latest; a report of another kind between
// them keeps both.
TEST(PlayerEventRingTest, ConsecutiveReportsOfOneKindCollapse) {
  PlayerEventRing ring;
  ring.Put({PlayerEvent::kState, psPause});
  ring.Put({PlayerEvent::kState, psResume});
  ring.Put({PlayerEvent::kPosition, 100});
  ring.Put({PlayerEvent::kPosition, 200});
  ring.Put({PlayerEvent::kState, psStep});
  const auto events = TakeAll(ring);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].value, psResume);
  EXPECT_EQ(events[1].value, 200);
  EXPECT_EQ(events[2].value, psStep);
}

// A full ring holds nine entries and loses its oldest for a new one.
TEST(PlayerEventRingTest, AFullRingLosesItsOldestEntry) {
  PlayerEventRing ring;
  for (int i = 0; i < 12; ++i)
    ring.Put({i % 2 ? PlayerEvent::kPosition : PlayerEvent::kState, i});
  const auto events = TakeAll(ring);
  ASSERT_EQ(events.size(), 9u);
  EXPECT_EQ(events.front().value, 3);
  EXPECT_EQ(events.back().value, 11);
  EXPECT_FALSE(ring.Take(milliseconds(1)));
}

}  // namespace
}  // namespace korvex::engine
