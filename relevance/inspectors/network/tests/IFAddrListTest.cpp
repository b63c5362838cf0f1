// Walks over the interface list by family, the typed records' accessors, hardware address text
// and the comparison of two lists' addresses.
#include "relevance/inspectors/network/IFAddrList.h"

#include "relevance/inspectors/network/tests/NetworkFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using namespace Testing;

std::vector<std::string> NamesOfWalk(const IFAddrList& list, int which) {
    std::vector<std::string> names;
    for (IFAddr a = list.GetFirstIFAddrWithParam(which); a.Exists();
         a = a.NextIFAddrWithParam(which))
        names.push_back(a.Name());
    return names;
}

FixtureInterfaceEntries WithIPv6() {
    FixtureInterfaceEntries f = LoopbackAndBge();
    f.Address("bge0", etherFlags, IPAddressUnified(0xfe80, 0, 0, 0, 0, 0, 0, 1));
    return f;
}

TEST(IFAddrList, WalksFollowTheListOrderByFamily) {
    FixtureInterfaceEntries f = WithIPv6();
    const IFAddrList list(f);
    EXPECT_EQ(list.Count(), 6u);
    EXPECT_EQ(list.IPv4Count(), 3u);
    EXPECT_EQ(list.IPv6Count(), 1u);
    EXPECT_EQ(list.IPCount(), 4u);
    EXPECT_EQ(list.LinkCount(), 2u);
    // The link-level records at the head are skipped by every IP walk.
    using Names = std::vector<std::string>;
    EXPECT_EQ(NamesOfWalk(list, whichIPv4), (Names{"lo0", "bge0", "bge0:1"}));
    EXPECT_EQ(NamesOfWalk(list, whichIPv6), (Names{"bge0"}));
    EXPECT_EQ(NamesOfWalk(list, whichIPv4or6), (Names{"lo0", "bge0", "bge0:1", "bge0"}));
    EXPECT_EQ(NamesOfWalk(list, 3), Names{});
    EXPECT_EQ(NamesOfWalk(list, -1), Names{});
    EXPECT_FALSE(list.GetFirstIPAddrWithParam(3).Exists());

    // The preceding record of an IPAddr is the previous one of its own walk.
    IPAddr first = list.GetFirstIPAddrWithParam(whichIPv4);
    EXPECT_FALSE(first.PrevAddr().Exists());
    const IPAddr second = first.NextIPAddrWithParam(whichIPv4);
    EXPECT_EQ(second.PrevAddr().Record(), first.Record());
    EXPECT_EQ(second.Which(), whichIPv4);
    const IPAddr v6 = list.GetFirstIPAddrWithParam(whichIPv6);
    EXPECT_FALSE(v6.PrevAddr().Exists());

    std::vector<std::string> links;
    for (LinkAddr l = list.GetFirstLinkAddr(); l.Exists(); l = l.NextLinkAddr())
        links.push_back(l.Name());
    EXPECT_EQ(links, (Names{"lo0", "bge0"}));
}

TEST(IFAddrList, AnEmptyWalkIsANullRecord) {
    FixtureInterfaceEntries f = LoopbackAndBge();
    const IFAddrList list(f);
    const IPAddr none = list.GetFirstIPAddrWithParam(whichIPv6);
    EXPECT_FALSE(none.Exists());
    EXPECT_EQ(none.Name(), "");
    IPAddressUnified out(1, 2, 3, 4);
    EXPECT_FALSE(none.TryGetAddress(out));
    EXPECT_TRUE(out == IPAddressUnified(1, 2, 3, 4));
    EXPECT_THROW(none.Address(), NoIFAddress);
}

TEST(IFAddrList, RecordsOfTheWrongFamilyAreRefused) {
    FixtureInterfaceEntries f = WithIPv6();
    const IFAddrList list(f);
    const IFAddr link = list.GetFirstLinkAddr();
    const IFAddr v4 = list.GetFirstIFAddrWithParam(whichIPv4);
    EXPECT_THROW(IPAddr(link.Record()), NotIPInterface);
    EXPECT_THROW(IPAddr(v4, IFAddr(), whichIPv6), NotIPInterface);
    EXPECT_THROW(LinkAddr(v4.Record()), NotIP_FAMILY_LINK);
    EXPECT_NO_THROW(IPAddr(IFAddr(), IFAddr(), 3));
    EXPECT_NO_THROW(LinkAddr(nullptr));
}

TEST(IFAddrList, AddressesMasksAndBroadcastOfIPRecords) {
    FixtureInterfaceEntries f = WithIPv6();
    f.Address("ppp0", IFF_UP | IFF_POINTOPOINT | IFF_BROADCAST, V4(10, 8, 0, 1),
              V4(255, 255, 255, 252), V4(10, 8, 0, 3), V4(10, 8, 0, 2));
    const IFAddrList list(f);
    const IPAddr lo = list.GetFirstIPAddrWithParam(whichIPv4);
    EXPECT_TRUE(lo.Address() == V4(127, 0, 0, 1));
    EXPECT_THROW(lo.Broadcast(), NoIFBroadcast);
    const IPAddr bge0 = lo.NextIPAddrWithParam(whichIPv4);
    EXPECT_TRUE(bge0.Broadcast() == V4(10, 1, 2, 255));
    EXPECT_TRUE(bge0.NetMask() == V4(255, 255, 255, 0));
    EXPECT_TRUE(bge0.SubnetAddress() == V4(10, 1, 2, 0));
    IPAddressUnified out;
    EXPECT_TRUE(bge0.TryGetSubnetAddress(out));
    EXPECT_TRUE(out == V4(10, 1, 2, 0));

    const IPAddr v6 = list.GetFirstIPAddrWithParam(whichIPv6);
    EXPECT_TRUE(v6.Address().isIPV6());
    EXPECT_THROW(v6.NetMask(), NoIFNetMask);
    EXPECT_THROW(v6.SubnetAddress(), NoIFNetMask);
    out = V4(9, 9, 9, 9);
    EXPECT_FALSE(v6.TryGetNetMask(out));
    EXPECT_FALSE(v6.TryGetSubnetAddress(out));
    EXPECT_FALSE(v6.TryGetBroadcast(out));
    EXPECT_TRUE(out == V4(9, 9, 9, 9));

    IPAddr ppp = v6;
    for (IPAddr a = list.GetFirstIPAddr(); a.Exists(); a = a.NextIPAddr())
        if (a.Name() == "ppp0") ppp = a;
    // A point-to-point record with the broadcast bit answers its peer.
    EXPECT_TRUE(ppp.Broadcast() == V4(10, 8, 0, 2));
}

TEST(IFAddrList, NamedLinkRecordsAndHardwareAddressText) {
    FixtureInterfaceEntries f = LoopbackAndBge();
    const IFAddrList list(f);
    const LinkAddr bge0 = list.GetNamedLinkAddr("bge0");
    ASSERT_TRUE(bge0.Exists());
    EXPECT_EQ(bge0.MACAddressFormattedString(':'), "00:14:4f:0a:bc:de");
    EXPECT_EQ(bge0.MACAddressFormattedString(':').size(), 17u);
    EXPECT_EQ(bge0.MACAddressFormattedString('-'), "00-14-4f-0a-bc-de");
    EXPECT_FALSE(list.GetNamedLinkAddr("bge0:1").Exists());
    EXPECT_FALSE(list.GetNamedLinkAddr("BGE0").Exists());
    EXPECT_FALSE(list.GetNamedLinkAddr("").Exists());
    EXPECT_FALSE(list.GetNamedLinkAddr(std::string(10000, 'b')).Exists());
    // The loopback's all-zero address prints as nothing.
    EXPECT_EQ(list.GetNamedLinkAddr("lo0").MACAddressFormattedString(':'), "");
}

TEST(IFAddrList, SameIPAddressesComparesInListOrder) {
    FixtureInterfaceEntries a = LoopbackAndBge();
    FixtureInterfaceEntries b = LoopbackAndBge();
    const IFAddrList listA(a);
    EXPECT_TRUE(listA.SameIPAddresses(IFAddrList(b)));
    // Other names, masks and flags do not count.
    b.interfaces["bge0"].flags = IFF_UP;
    b.entries[1].name = "e1000g0";
    b.interfaces["e1000g0"] = b.interfaces["bge0"];
    b.entries[1].netmask.reset();
    EXPECT_TRUE(listA.SameIPAddresses(IFAddrList(b)));
    // The same addresses in another order.
    FixtureInterfaceEntries swapped = LoopbackAndBge();
    std::swap(swapped.entries[1], swapped.entries[2]);
    EXPECT_FALSE(listA.SameIPAddresses(IFAddrList(swapped)));
    // One list longer than the other, either way round.
    FixtureInterfaceEntries longer = LoopbackAndBge();
    longer.Address("bge1", etherFlags, V4(10, 1, 3, 1));
    const IFAddrList longerList(longer);
    EXPECT_FALSE(listA.SameIPAddresses(longerList));
    EXPECT_FALSE(longerList.SameIPAddresses(listA));
}

TEST(IFAddrList, FreeListEmptiesTheList) {
    FixtureInterfaceEntries f = LoopbackAndBge();
    IFAddrList list(f);
    list.FreeList();
    EXPECT_EQ(list.Head(), nullptr);
    EXPECT_FALSE(list.GetFirstIPAddr().Exists());
    list.FreeList();
    FixtureInterfaceEntries empty;
    EXPECT_THROW(IFAddrList{empty}, InterfaceInfoError);
}

} // namespace
