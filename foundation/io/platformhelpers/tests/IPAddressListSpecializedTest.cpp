// Refreshing the address list: which interface addresses count, and the changed flag for every
// kind of change anywhere in the list.
#include "foundation/io/platformhelpers/IPAddressListSpecialized.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::uint32_t upFlags = IFAddr::up | IFAddr::broadcast;

IFAddr V4(std::uint8_t last, std::uint32_t flags = upFlags) {
    return IFAddr(flags, IPAddressUnified(10, 0, 0, last), nullptr);
}

IFAddr WithBroadcast(std::uint8_t last) {
    const IPAddressUnified broadcast(10, 0, 0, 255);
    return IFAddr(upFlags, IPAddressUnified(10, 0, 0, last), &broadcast);
}

// A list whose source hands out `current` and records the kinds asked for.
class ScriptedList {
public:
    explicit ScriptedList(bool loopback = false, bool broadcast = false, bool ipv6 = false)
        : list(false, loopback, broadcast, ipv6, false, [this](int kind) {
              kinds.push_back(kind);
              return IFAddrList(current);
          }) {}

    bool Update(std::vector<IFAddr> entries) {
        current = std::move(entries);
        return list.UpdateIPList();
    }

    std::vector<IFAddr> current;
    std::vector<int> kinds;
    IPAddressListSpecialized list;
};

TEST(IPAddressListSpecialized, ChangesAreSeenWhereverTheyAre) {
    ScriptedList s;
    EXPECT_TRUE(s.Update({V4(1), V4(2), V4(3)}));
    EXPECT_EQ(s.list.Addresses().size(), 3u);
    EXPECT_FALSE(s.Update({V4(1), V4(2), V4(3)}));
    EXPECT_TRUE(s.Update({V4(1), V4(2), V4(3), V4(4)}));
    EXPECT_TRUE(s.Update({V4(0 + 9), V4(1), V4(2), V4(3), V4(4)}));
    EXPECT_TRUE(s.Update({V4(9), V4(1), V4(7), V4(3), V4(4)}));
    EXPECT_TRUE(s.Update({V4(9), V4(1), V4(7), V4(3)}));
    EXPECT_TRUE(s.Update({V4(1), V4(7), V4(3)}));
    EXPECT_FALSE(s.Update({V4(1), V4(7), V4(3)}));
    EXPECT_TRUE(s.Update({}));
    EXPECT_TRUE(s.list.Addresses().empty());
    EXPECT_FALSE(s.Update({}));
    EXPECT_EQ(s.list.Addresses(), std::vector<IPAddressUnified>{});
}

TEST(IPAddressListSpecialized, OnlyAddressesOfUpInterfacesThatAreNotZeroCount) {
    ScriptedList s;
    const IFAddr down = V4(5, IFAddr::broadcast);
    const IFAddr loop(IFAddr::up | IFAddr::loopback, IPAddressUnified(127, 0, 0, 1), nullptr);
    const IFAddr zero(upFlags, IPAddressUnified(0, 0, 0, 0), nullptr);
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
    const IFAddr v6(IFAddr::up, IPAddressUnified(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1), nullptr);
    ScriptedList v4Only;
    v4Only.Update({v6, V4(1)});
    EXPECT_EQ(v4Only.kinds, std::vector<int>{IFAddr::IPv4});
    EXPECT_EQ(v4Only.list.Addresses().size(), 1u);

    ScriptedList both(false, false, true);
    both.Update({v6, V4(1)});
    EXPECT_EQ(both.kinds, std::vector<int>{IFAddr::Both});
    EXPECT_EQ(both.list.Addresses().size(), 2u);
    EXPECT_TRUE(both.list.Addresses()[0].isIPV6());
}

TEST(IPAddressListSpecialized, TheSystemsListCanBeRead) {
    IPAddressListSpecialized list(true, false, true, true);
    for (const IPAddressUnified& address : list.Addresses())
        EXPECT_FALSE(address.isAnyAddress());
    EXPECT_FALSE(list.UpdateIPList());

    const IFAddrList system = IFAddrList::System();
    int count = 0;
    for (const IFAddr* a = system.GetFirstIPAddrWithParam(IFAddr::IPv4); a;
         a = a->NextIPAddrWithParam(IFAddr::IPv4)) {
        EXPECT_FALSE(a->Address().isIPV6());
        ++count;
    }
    EXPECT_GE(count, 1) << "no IPv4 address at all, not even loopback";
}

} // namespace
