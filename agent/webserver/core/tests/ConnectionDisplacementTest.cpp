// The choice of the connection that a new one displaces: the address holding the most places
// first (requests being answered count, but are never chosen), then a silent connection before
// one that has sent something, then the oldest.
#include "agent/webserver/core/ConnectionDisplacement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// One held connection: its peer (the last byte of 10.0.0.x), whether it may be displaced,
// whether it is silent, and when it was made (seconds).
struct Held {
    int peer;
    bool displaceable;
    bool silent;
    int since;
};

struct Case {
    const char* what;
    std::vector<Held> held;
    std::optional<std::size_t> chosen;
};

std::vector<HeldConnection> Connections(const std::vector<Held>& held) {
    std::vector<HeldConnection> connections;
    for (const Held& h : held)
        connections.push_back({IPAddressUnified(10, 0, 0, std::uint8_t(h.peer)), h.displaceable,
                               h.silent, TimeMark(std::int64_t(h.since) * 1000000)});
    return connections;
}

TEST(ConnectionDisplacementTest, ChoosesByPlacesOfTheAddressThenSilenceThenAge) {
    const bool reading = true, answering = false, silent = true, speaking = false;
    const Case cases[] = {
        {"nothing held", {}, std::nullopt},
        {"every place a request being answered",
         {{1, answering, false, 1}, {2, answering, false, 2}},
         std::nullopt},
        {"the address with the most places, though another's connection is older",
         {{2, reading, silent, 1},
          {1, reading, silent, 2},
          {1, reading, silent, 3},
          {1, reading, silent, 4}},
         1},
        {"answered requests count for their address",
         {{2, reading, silent, 1},
          {2, reading, silent, 2},
          {1, answering, false, 3},
          {1, answering, false, 4},
          {1, reading, speaking, 5}},
         4},
        {"an address whose places are all answered gives none",
         {{1, answering, false, 1},
          {1, answering, false, 2},
          {1, answering, false, 3},
          {2, reading, speaking, 4}},
         3},
        {"addresses holding as many: the oldest",
         {{1, reading, silent, 3}, {2, reading, silent, 1}, {3, reading, silent, 2}},
         1},
        {"a silent connection before an older one that speaks",
         {{1, reading, speaking, 1},
          {2, reading, speaking, 2},
          {3, reading, silent, 3},
          {4, reading, silent, 4}},
         2},
        {"within one address too", {{1, reading, speaking, 1}, {1, reading, silent, 2}}, 1},
        {"silence does not outweigh the places of an address",
         {{1, reading, silent, 1}, {2, reading, speaking, 2}, {2, reading, speaking, 3}},
         1},
        {"only displaceable connections are chosen",
         {{1, answering, true, 1}, {1, answering, true, 2}, {2, reading, speaking, 3}},
         2},
    };
    const TimeMark later(std::int64_t(100) * 1000000);
    for (const Case& c : cases)
        EXPECT_EQ(ChooseDisplaced(Connections(c.held), later), c.chosen) << c.what;
}

// A connection keeps its place for the grace after it was made, however it ranks: a crowd that
// reconnects at once cannot push a peer out before the peer's first bytes have come.
TEST(ConnectionDisplacementTest, AConnectionWithinItsGraceIsNotDisplaced) {
    const IPAddressUnified crowd(10, 0, 0, 1), peer(10, 0, 0, 2);
    const TimeMark made(std::int64_t(50) * 1000000);
    const TimeMark within = TimeMark(made.Microseconds() + cDisplacementGrace.Microseconds() - 1);
    const TimeMark after = TimeMark(made.Microseconds() + cDisplacementGrace.Microseconds());
    // The peer's silent connection is the oldest of the most crowded address's; the crowd's are
    // newer still.
    const std::vector<HeldConnection> held = {
        {peer, true, true, made},
        {crowd, true, true, within},
        {crowd, true, true, within},
    };
    EXPECT_EQ(ChooseDisplaced(held, within), std::nullopt);
    EXPECT_EQ(ChooseDisplaced({{peer, true, true, made}}, after), std::optional<std::size_t>(0));
    EXPECT_EQ(
        ChooseDisplaced(held, TimeMark(within.Microseconds() + cDisplacementGrace.Microseconds())),
        std::optional<std::size_t>(1));
}

} // namespace
