// Refreshing the address list: which interface addresses count, and the changed flag for every
// kind of change anywhere in the list.
#include "foundation/io/platformhelpers/IPAddressListSpecialized.h"

#include "foundation/io/net/tests/FixtureInterfaceEntries.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Checks that refreshing an address list reports a change exactly when the filtered addresses
// differ from those of the refresh before. Most cases drive the list through ScriptedList, whose
// source returns whatever entries the test stored last, so each Update is judged against the state
// left by the previous one and the order of the calls matters. The last two tests go one level
// lower and feed raw interface entries from a fixture, first through InterfaceAddressList::Read
// and then through the list itself.
const std::uint32_t upFlags = InterfaceAddress::up | InterfaceAddress::broadcast;

// Builds 10.0.0.`last`. The default flags include broadcast, but no broadcast address is given.
InterfaceAddress V4(std::uint8_t last, std::uint32_t flags = upFlags) {
    return InterfaceAddress(flags, IPAddressUnified(10, 0, 0, last), nullptr);
}

InterfaceAddress WithBroadcast(std::uint8_t last) {
    const IPAddressUnified broadcast(10, 0, 0, 255);
    return InterfaceAddress(upFlags, IPAddressUnified(10, 0, 0, last), &broadcast);
}

// A list whose source hands out `current` and records the kinds asked for.
class ScriptedList {
public:
    // The first `false` leaves the list unread until Update is called, so `kinds` holds one
    // element per refresh. The source captures `this`, so an instance must stay where it was
    // built.
    explicit ScriptedList(bool loopback = false, bool broadcast = false, bool ipv6 = false)
        : list(false, loopback, broadcast, ipv6, false, [this](int kind) {
              kinds.push_back(kind);
              return InterfaceAddressList(current);
          }) {}

    bool Update(std::vector<InterfaceAddress> entries) {
        current = std::move(entries);
        return list.UpdateIPList();
    }

    // `current` and `kinds` are declared before `list` because its source uses them: they are
    // built earlier and destroyed later.
    std::vector<InterfaceAddress> current;
    std::vector<int> kinds;
    IPAddressListSpecialized list;
};

// Each call changes one thing against the call before it, so a comparison that stopped early or
// looked only at the length would fail at some step.
TEST(IPAddressListSpecialized, ChangesAreSeenWhereverTheyAre) {
    ScriptedList s;
    EXPECT_TRUE(s.Update({V4(1), V4(2), V4(3)}));
    EXPECT_EQ(s.list.Addresses().size(), 3u);
    EXPECT_FALSE(s.Update({V4(1), V4(2), V4(3)}));
    // An address added at the end: the old list is a prefix of the new one.
    EXPECT_TRUE(s.Update({V4(1), V4(2), V4(3), V4(4)}));
    // An address added at the front, which shifts all the others.
    EXPECT_TRUE(s.Update({V4(0 + 9), V4(1), V4(2), V4(3), V4(4)}));
    // Same length, with only the middle address changed from 2 to 7.
    EXPECT_TRUE(s.Update({V4(9), V4(1), V4(7), V4(3), V4(4)}));
    // The last address goes, and in the next step the first.
    EXPECT_TRUE(s.Update({V4(9), V4(1), V4(7), V4(3)}));
    EXPECT_TRUE(s.Update({V4(1), V4(7), V4(3)}));
    EXPECT_FALSE(s.Update({V4(1), V4(7), V4(3)}));
    EXPECT_TRUE(s.Update({}));
    EXPECT_TRUE(s.list.Addresses().empty());
    // Going from empty to empty is no change, although the step before, from three addresses to
    // none, was one.
    EXPECT_FALSE(s.Update({}));
    EXPECT_EQ(s.list.Addresses(), std::vector<IPAddressUnified>{});
}

TEST(IPAddressListSpecialized, OnlyAddressesOfUpInterfacesThatAreNotZeroCount) {
    ScriptedList s;
    // Has the broadcast flag but not the up flag.
    const InterfaceAddress down = V4(5, InterfaceAddress::broadcast);
    const InterfaceAddress loop(InterfaceAddress::up | InterfaceAddress::loopback,
                                IPAddressUnified(127, 0, 0, 1), nullptr);
    const InterfaceAddress zero(upFlags, IPAddressUnified(0, 0, 0, 0), nullptr);
    EXPECT_TRUE(s.Update({down, loop, zero, V4(1)}));
    EXPECT_EQ(s.list.Addresses(), std::vector<IPAddressUnified>{IPAddressUnified(10, 0, 0, 1)});
    EXPECT_FALSE(s.Update({V4(1), down}));

    ScriptedList withLoopback(true);
    withLoopback.Update({loop, V4(1)});
    EXPECT_EQ(withLoopback.list.Addresses().size(), 2u);
}

TEST(IPAddressListSpecialized, BroadcastAddressesFollowTheirInterfacesAddress) {
    ScriptedList s(false, true);
    EXPECT_TRUE(s.Update({WithBroadcast(1), V4(2)}));
    // The broadcast address comes right behind its own interface's address, not at the end of the
    // list.
    const std::vector<IPAddressUnified> expected = {IPAddressUnified(10, 0, 0, 1),
                                                    IPAddressUnified(10, 0, 0, 255),
                                                    IPAddressUnified(10, 0, 0, 2)};
    EXPECT_EQ(s.list.Addresses(), expected);
    EXPECT_FALSE(s.Update({WithBroadcast(1), V4(2)}));
    // The same addresses, but the broadcast address is gone.
    EXPECT_TRUE(s.Update({V4(1), V4(2)}));
    EXPECT_EQ(s.list.Addresses().size(), 2u);

    ScriptedList without;
    without.Update({WithBroadcast(1)});
    EXPECT_EQ(without.list.Addresses().size(), 1u);
}

TEST(IPAddressListSpecialized, IPv6AddressesOnlyWhenAsked) {
    const InterfaceAddress v6(InterfaceAddress::up,
                              IPAddressUnified(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1), nullptr);
    // The scripted source records the kind but ignores it and returns the IPv6 entry as well, so
    // that entry has to be dropped after the source has answered.
    ScriptedList v4Only;
    v4Only.Update({v6, V4(1)});
    EXPECT_EQ(v4Only.kinds, std::vector<int>{InterfaceAddress::IPv4});
    EXPECT_EQ(v4Only.list.Addresses().size(), 1u);

    ScriptedList both(false, false, true);
    both.Update({v6, V4(1)});
    EXPECT_EQ(both.kinds, std::vector<int>{InterfaceAddress::Both});
    EXPECT_EQ(both.list.Addresses().size(), 2u);
    // The order of the entries is kept, so the IPv6 address comes first.
    EXPECT_TRUE(both.list.Addresses()[0].isIPV6());
}

TEST(InterfaceAddressList, ReadTakesTheAddressEntriesWithTheirFlagsAndBroadcast) {
    using Testing::FixtureInterfaceEntries;
    const IPAddressUnified mask(255, 255, 255, 0);
    const IPAddressUnified v6(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1);
    FixtureInterfaceEntries source;
    source.Link("eth0", 0x1003, {0, 0x14, 0x4f, 1, 2, 3})
        .Address("eth0", 0x1003, IPAddressUnified(10, 0, 0, 1), mask,
                 IPAddressUnified(10, 0, 0, 255))
        .Address("tun0", 0x11 | 0x2, IPAddressUnified(10, 8, 0, 1), mask,
                 IPAddressUnified(10, 8, 0, 255), IPAddressUnified(10, 8, 0, 2))
        .Address("dummy0", 0x3, IPAddressUnified(10, 9, 0, 1))
        .Address("eth0", 0x1003, v6, std::nullopt, std::nullopt);
    const InterfaceAddressList list = InterfaceAddressList::Read(source);
    std::vector<std::string> seen;
    for (const InterfaceAddress* a = list.GetFirstIPAddrWithParam(InterfaceAddress::Both); a;
         a = a->NextIPAddrWithParam(InterfaceAddress::Both)) {
        std::string line = std::to_string(a->Flags()) + " " +
                           std::to_string(a->Address().AddressBytes().begin()[15]);
        if (a->HasBroadcast())
            line += " " + std::to_string(a->Broadcast().AddressBytes().begin()[15]);
        seen.push_back(line);
    }
    // The link-level entry is no address; a point-to-point interface's peer stands in for its
    // broadcast address; the broadcast flag without an address gives none.
    const std::vector<std::string> expected = {"4099 1 255", "19 1 2", "3 1", "4099 1"};
    EXPECT_EQ(seen, expected);

    // A failure to list the entries reaches the caller as an exception, not as an empty list.
    source.entriesFail = true;
    EXPECT_THROW(InterfaceAddressList::Read(source), InterfaceEntryError);
    source.entriesFail = false;
    // With one interface's own record gone, Read throws and does not just leave that interface
    // out.
    source.interfaces.erase("dummy0");
    EXPECT_THROW(InterfaceAddressList::Read(source), InterfaceEntryError);
}

TEST(IPAddressListSpecialized, ReadsFromAnInterfaceEntrySource) {
    Testing::FixtureInterfaceEntries source;
    source.Address("lo", 0x9, IPAddressUnified(127, 0, 0, 1))
        .Address("eth0", 0x1003, IPAddressUnified(10, 0, 0, 1), IPAddressUnified(255, 0, 0, 0),
                 IPAddressUnified(10, 255, 255, 255));
    IPAddressListSpecialized list(true, false, true, false, false, source);
    const std::vector<IPAddressUnified> expected = {IPAddressUnified(10, 0, 0, 1),
                                                    IPAddressUnified(10, 255, 255, 255)};
    EXPECT_EQ(list.Addresses(), expected);
    EXPECT_FALSE(list.UpdateIPList());
    // Clears the up bit of 0x1003 and leaves the address entry alone: the flags are read afresh at
    // each update, and the list becomes empty.
    source.interfaces["eth0"].flags = 0x1002;
    EXPECT_TRUE(list.UpdateIPList());
    EXPECT_TRUE(list.Addresses().empty());
}

} // namespace
