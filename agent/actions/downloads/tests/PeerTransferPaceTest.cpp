// The floor rate of a transfer from a peer over its sliding window, on times the test gives: a
// whole window must pass first, the wait before the first byte counts, and only the bytes within
// the last window count.
#include "agent/actions/downloads/PeerTransferPace.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(PeerTransferPaceTest, OnlyTheBytesOfTheLastWholeWindowCount) {
    // A window of 10 s at 100 bytes a second: 1000 bytes within the last 10 s keep the transfer.
    struct Case {
        const char* what;
        std::vector<std::pair<std::int64_t, std::uint64_t>> arrivals; // seconds, bytes
        std::int64_t at;                                              // seconds
        bool below;
    };
    const Case cases[] = {
        {"nothing yet, within the first window", {}, 9, false},
        {"nothing for a whole window: the wait for the head counts", {}, 10, true},
        {"a byte a second", {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}, 10, true},
        {"exactly the floor", {{5, 1000}}, 10, false},
        {"a byte short of the floor", {{5, 999}}, 10, true},
        {"a burst that has left the window", {{1, 5000}, {12, 10}}, 15, true},
        {"a burst still inside it", {{1, 5000}}, 10, false},
        {"steady at the floor rate",
         {{1, 100},
          {2, 100},
          {3, 100},
          {4, 100},
          {5, 100},
          {6, 100},
          {7, 100},
          {8, 100},
          {9, 100},
          {10, 100},
          {11, 100},
          {12, 100},
          {13, 100},
          {14, 100},
          {15, 100}},
         15,
         false},
    };
    for (const Case& c : cases) {
        PeerTransferPace pace(TimeInterval::Second() * 10, 100, 0);
        for (const auto& [second, bytes] : c.arrivals)
            pace.Add(bytes, second * 1'000'000);
        EXPECT_EQ(pace.BelowFloor(c.at * 1'000'000), c.below) << c.what;
    }
}

// A long fast transfer keeps a bounded record of its arrivals.
TEST(PeerTransferPaceTest, AFastTransferStaysAboveTheFloor) {
    PeerTransferPace pace(TimeInterval::Second(), 16384, 0);
    std::int64_t now = 0;
    for (int k = 0; k < 100000; ++k, now += 100)
        pace.Add(65536, now);
    EXPECT_FALSE(pace.BelowFloor(now));
    // The window may come out longer by up to a tenth, never shorter.
    EXPECT_GE(pace.InWindow(now), 65536u * 10000u);
    EXPECT_LE(pace.InWindow(now), 65536u * 11001u);
}

} // namespace
