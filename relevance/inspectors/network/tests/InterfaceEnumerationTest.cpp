// The interface enumeration over fixture machines: the link-level records of physical interfaces
// before the address records, their flags and hardware addresses, the destination and mask
// rules, and the failures.
#include "relevance/inspectors/network/InterfaceEnumeration.h"

#include "relevance/inspectors/network/tests/NetworkFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace Testing;

struct FreeList {
    void operator()(ifaddrs_local* list) const { FreeIFAddrs(list); }
};
using OwnedList = std::unique_ptr<ifaddrs_local, FreeList>;

OwnedList Enumerate(InterfaceEntrySource& source) {
    ifaddrs_local* list = nullptr;
    EXPECT_EQ(SimulateGetifaddrs(&list, source), 0);
    return OwnedList(list);
}

std::vector<const ifaddrs_local*> Records(const OwnedList& list) {
    std::vector<const ifaddrs_local*> records;
    for (const ifaddrs_local* r = list.get(); r; r = r->ifa_next)
        records.push_back(r);
    return records;
}

std::vector<std::uint8_t> LinkAddressOf(const ifaddrs_local* record) {
    const std::uint8_t* bytes = nullptr;
    const std::uint32_t length = findMacAddress(record, &bytes);
    return length ? std::vector<std::uint8_t>(bytes, bytes + length) : std::vector<std::uint8_t>();
}

std::uint32_t IPv4Of(const sockaddr* address) {
    return reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr;
}

std::uint32_t Net(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    const std::uint8_t bytes[4] = {a, b, c, d};
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    return value;
}

TEST(InterfaceEnumeration, LogicalInterfacesShareOneLinkLevelRecord) {
    FixtureInterfaceEntries f = LoopbackAndBge();
    f.interfaces["bge0:1"].flags = IFF_UP | IFF_BROADCAST | IFF_NOARP;
    f.interfaces["bge0:1"].mtu = 9000;
    unsigned long count = 0;
    const OwnedList list(get_ifi_info4(count, f));
    const std::vector<const ifaddrs_local*> r = Records(list);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(count, 5u);
    const char* names[] = {"lo0", "bge0", "lo0", "bge0", "bge0:1"};
    const std::uint16_t families[] = {AF_PACKET, AF_PACKET, AF_INET, AF_INET, AF_INET};
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_STREQ(r[i]->ifa_name, names[i]);
        EXPECT_EQ(r[i]->ifa_name, r[i]->ifa_data->name);
        EXPECT_EQ(r[i]->ifa_addr->sa_family, families[i]);
    }
    // The physical interface's flags are those of all its entries ORed.
    EXPECT_EQ(r[1]->ifa_flags, std::uint64_t(etherFlags | IFF_NOARP));
    EXPECT_EQ(r[3]->ifa_flags, etherFlags);
    EXPECT_EQ(r[4]->ifa_flags, std::uint64_t(IFF_UP | IFF_BROADCAST | IFF_NOARP));
    EXPECT_EQ(LinkAddressOf(r[1]), bge0Mac);
    const auto* link = reinterpret_cast<const sockaddr_ll*>(r[1]->ifa_addr);
    EXPECT_EQ(link->sll_halen, 6);
    EXPECT_EQ(std::memcmp(link->sll_addr, bge0Mac.data(), 6), 0);
    EXPECT_EQ(r[1]->ifa_netmask, nullptr);
    EXPECT_EQ(r[1]->ifa_dstaddr, nullptr);
    EXPECT_EQ(r[1]->ifa_data->mtu, 0u);
    EXPECT_EQ(r[4]->ifa_data->mtu, 9000u);
    // The loopback's all-zero hardware address is no address.
    EXPECT_TRUE(LinkAddressOf(r[0]).empty());
    EXPECT_EQ(reinterpret_cast<const sockaddr_ll*>(r[0]->ifa_addr)->sll_halen, 0);
    // Masks and broadcast addresses of IPv4 records.
    EXPECT_EQ(IPv4Of(r[3]->ifa_netmask), Net(255, 255, 255, 0));
    EXPECT_EQ(IPv4Of(r[3]->ifa_dstaddr), Net(10, 1, 2, 255));
    EXPECT_EQ(r[2]->ifa_dstaddr, nullptr);
}

TEST(InterfaceEnumeration, LinkLevelEntriesGiveTheHardwareAddress) {
    FixtureInterfaceEntries f;
    const std::vector<std::uint8_t> long20(20, 0xab);
    f.Link("lo", loopbackFlags, std::vector<std::uint8_t>(6, 0))
        .Link("eth0", etherFlags, {2, 0xfc, 0, 0, 0, 1})
        .Link("ib0", etherFlags, long20)
        .Address("lo", loopbackFlags, V4(127, 0, 0, 1), V4(255, 0, 0, 0))
        .Address("eth0", etherFlags, V4(192, 0, 2, 2), V4(255, 255, 255, 0), V4(192, 0, 2, 255))
        .Address("eth0:1", etherFlags, V4(192, 0, 2, 3), V4(255, 255, 255, 0))
        .Address("eth0", etherFlags, IPAddressUnified(0xfd00, 0, 0, 0, 0, 0, 0, 2),
                 IPAddressUnified(true, true).createSubnetMask(64));
    f.interfaces["eth0"].hardware = {9, 9, 9, 9, 9, 9};
    const OwnedList list = Enumerate(f);
    const std::vector<const ifaddrs_local*> r = Records(list);
    ASSERT_EQ(r.size(), 7u);
    EXPECT_STREQ(r[1]->ifa_name, "eth0");
    // The entry's own address wins over the request; a longer one is cut to eight bytes.
    EXPECT_EQ(LinkAddressOf(r[1]), std::vector<std::uint8_t>({2, 0xfc, 0, 0, 0, 1}));
    EXPECT_EQ(LinkAddressOf(r[2]), std::vector<std::uint8_t>(8, 0xab));
    EXPECT_TRUE(LinkAddressOf(r[0]).empty());
    EXPECT_STREQ(r[5]->ifa_name, "eth0:1");
    // IPv6: no mask, no hardware address.
    EXPECT_EQ(r[6]->ifa_addr->sa_family, AF_INET6);
    EXPECT_EQ(r[6]->ifa_netmask, nullptr);
    EXPECT_EQ(r[6]->ifa_dstaddr, nullptr);
    EXPECT_TRUE(LinkAddressOf(r[6]).empty());
}

TEST(InterfaceEnumeration, AddressResolutionStandsInForAMissingHardwareAddress) {
    FixtureInterfaceEntries f = LoopbackAndBge();
    f.interfaces["bge0"].hardware = std::vector<std::uint8_t>(6, 0);
    f.interfaces["bge0:1"].hardware = std::vector<std::uint8_t>(6, 0);
    f.resolved[Net(10, 1, 2, 3)] = {1, 2, 3, 4, 5, 6};
    const OwnedList list = Enumerate(f);
    const std::vector<const ifaddrs_local*> r = Records(list);
    EXPECT_EQ(LinkAddressOf(r[1]), std::vector<std::uint8_t>({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(LinkAddressOf(r[3]), std::vector<std::uint8_t>({1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(LinkAddressOf(r[4]).empty());
}

TEST(InterfaceEnumeration, AHardwareAddressThatCannotBeLearntIsNoFailure) {
    FixtureInterfaceEntries f = LoopbackAndBge();
    f.interfaces["bge0"].hardwareFails = true;
    f.interfaces["lo0"].hardwareFails = true;
    const OwnedList list = Enumerate(f);
    const std::vector<const ifaddrs_local*> r = Records(list);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_TRUE(LinkAddressOf(r[0]).empty());
    // bge0:1 answers for the physical interface bge0.
    EXPECT_EQ(LinkAddressOf(r[1]), bge0Mac);
    EXPECT_TRUE(LinkAddressOf(r[3]).empty());
}

TEST(InterfaceEnumeration, DestinationsFollowTheBroadcastAndPointToPointBits) {
    FixtureInterfaceEntries f;
    const IPAddressUnified mask = V4(255, 255, 255, 0);
    f.Address("ppp0", IFF_UP | IFF_POINTOPOINT | IFF_BROADCAST, V4(10, 8, 0, 1), mask,
              V4(10, 8, 0, 255), V4(10, 8, 0, 2))
        .Address("ppp1", IFF_UP | IFF_POINTOPOINT, V4(10, 9, 0, 1), mask, std::nullopt,
                 V4(10, 9, 0, 2))
        .Address("eth0", IFF_UP, V4(10, 1, 0, 1), mask, V4(10, 1, 0, 255))
        .Address("eth1", IFF_UP | IFF_BROADCAST, V4(10, 2, 0, 1), mask)
        .Address("tun6", IFF_UP | IFF_POINTOPOINT, IPAddressUnified(0xfd00, 0, 0, 0, 0, 0, 0, 1),
                 std::nullopt, std::nullopt, IPAddressUnified(0xfd00, 0, 0, 0, 0, 0, 0, 2));
    const OwnedList list = Enumerate(f);
    const std::vector<const ifaddrs_local*> r = Records(list);
    ASSERT_EQ(r.size(), 10u);
    // A point-to-point interface with the broadcast bit keeps only its peer.
    EXPECT_EQ(IPv4Of(r[5]->ifa_dstaddr), Net(10, 8, 0, 2));
    EXPECT_EQ(IPv4Of(r[6]->ifa_dstaddr), Net(10, 9, 0, 2));
    // A broadcast address without the broadcast bit is not kept; the bit without one keeps none.
    EXPECT_EQ(r[7]->ifa_dstaddr, nullptr);
    EXPECT_EQ(r[8]->ifa_dstaddr, nullptr);
    EXPECT_EQ(r[7]->ifa_netmask->sa_family, AF_INET);
    ASSERT_NE(r[9]->ifa_dstaddr, nullptr);
    EXPECT_EQ(r[9]->ifa_dstaddr->sa_family, AF_INET6);
}

TEST(InterfaceEnumeration, NamesAreCutToFifteenBytes) {
    FixtureInterfaceEntries f;
    const std::string longName = "abcdefghijklmnopqrstuvwxyz";
    f.Address(longName, IFF_UP, V4(10, 0, 0, 1));
    f.Address("x:abcdefghijklmnopq", IFF_UP, V4(10, 0, 0, 2));
    const OwnedList list = Enumerate(f);
    const std::vector<const ifaddrs_local*> r = Records(list);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_STREQ(r[0]->ifa_name, "abcdefghijklmno");
    EXPECT_STREQ(r[1]->ifa_name, "x");
    EXPECT_STREQ(r[2]->ifa_name, "abcdefghijklmno");
    EXPECT_STREQ(r[3]->ifa_name, "x:abcdefghijklm");
    EXPECT_EQ(r[3]->ifa_data->name[15], '\0');
}

TEST(InterfaceEnumeration, FailuresAndAnEmptyMachineRaiseInterfaceInfoError) {
    FixtureInterfaceEntries empty;
    ifaddrs_local* list = nullptr;
    EXPECT_THROW(SimulateGetifaddrs(&list, empty), InterfaceInfoError);
    unsigned long count = 7;
    EXPECT_EQ(get_ifi_info4(count, empty), nullptr);
    EXPECT_EQ(count, 0u);

    FixtureInterfaceEntries failing = LoopbackAndBge();
    failing.entriesFail = true;
    EXPECT_THROW(SimulateGetifaddrs(&list, failing), InterfaceInfoError);
    // A flags request for a name the system does not know.
    FixtureInterfaceEntries unknown = LoopbackAndBge();
    unknown.interfaces.erase("bge0:1");
    EXPECT_THROW(SimulateGetifaddrs(&list, unknown), InterfaceInfoError);
    EXPECT_EQ(list, nullptr);
}

TEST(InterfaceEnumeration, TheCurrentSourceCanBeReplaced) {
    FixtureInterfaceEntries f = LoopbackAndBge();
    {
        const ScopedInterfaceEntrySource scoped(f);
        EXPECT_EQ(&CurrentInterfaceEntrySource(), &f);
        ifaddrs_local* list = nullptr;
        SimulateGetifaddrs(&list);
        const OwnedList owned(list);
        EXPECT_EQ(Records(owned).size(), 5u);
    }
    EXPECT_NE(&CurrentInterfaceEntrySource(), &f);
    FreeIFAddrs(nullptr);
    const std::uint8_t* bytes = nullptr;
    EXPECT_EQ(findMacAddress(nullptr, &bytes), 0u);
    EXPECT_EQ(bytes, nullptr);
}

} // namespace
