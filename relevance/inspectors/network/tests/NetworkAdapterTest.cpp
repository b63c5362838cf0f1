// Adapters gathered by name from an interface list: their order, hardware address text, flags,
// first IPv4 record and the list share that keeps their records alive.
#include "relevance/inspectors/network/NetworkAdapter.h"

#include "relevance/inspectors/network/tests/NetworkFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Testing;

SharingPtr<const IFAddrList> ListOf(InterfaceEntrySource& source) {
    return SharingPtr<const IFAddrList>(new IFAddrList(source));
}

TEST(NetworkAdapterMap, OneAdapterPerNameInByteOrder) {
    FixtureInterfaceEntries f = LoopbackAndBge();
    const NetworkAdapterMap map(ListOf(f));
    std::vector<std::string> names;
    for (const auto& [name, adapter] : map) {
        names.push_back(name);
        EXPECT_EQ(adapter.Name(), name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"bge0", "bge0:1", "lo0"}));
    const NetworkAdapter& bge0 = map.at("bge0");
    EXPECT_EQ(bge0.Records().size(), 2u);
    EXPECT_EQ(bge0.MACAddressText(), "00-14-4f-0a-bc-de");
    EXPECT_TRUE(bge0.HasBroadcast());
    EXPECT_TRUE(bge0.HasMulticast());
    EXPECT_FALSE(bge0.IsLoopback());
    EXPECT_TRUE(bge0.Address() == V4(10, 1, 2, 3));
    EXPECT_TRUE(bge0.Broadcast() == V4(10, 1, 2, 255));
    EXPECT_TRUE(bge0.NetMask() == V4(255, 255, 255, 0));
    EXPECT_TRUE(bge0.SubnetAddress() == V4(10, 1, 2, 0));
    // A logical interface is an adapter of its own, without the hardware address.
    const NetworkAdapter& logical = map.at("bge0:1");
    EXPECT_EQ(logical.Records().size(), 1u);
    EXPECT_EQ(logical.MACAddressText(), "");
    EXPECT_TRUE(logical.Address() == V4(10, 1, 2, 4));
    EXPECT_TRUE(map.at("lo0").IsLoopback());
    EXPECT_EQ(map.at("lo0").MACAddressText(), "");
}

TEST(NetworkAdapter, FlagsOfAnyRecordCount) {
    // net0 is down, its logical interface net0:1 up: the link-level record net0 carries both
    // entries' flags, so the adapter net0 has a down and an up record.
    FixtureInterfaceEntries f;
    f.Address("net0", IFF_BROADCAST, V4(10, 0, 0, 1))
        .Address("net0:1", IFF_UP | IFF_POINTOPOINT, V4(10, 0, 0, 2));
    const NetworkAdapterMap map(ListOf(f));
    const NetworkAdapter& net0 = map.at("net0");
    ASSERT_EQ(net0.Records().size(), 2u);
    EXPECT_FALSE(net0.Records()[1].Flags() & IFF_UP);
    EXPECT_TRUE(net0.IsUp());
    EXPECT_TRUE(net0.HasBroadcast());
    EXPECT_TRUE(net0.IsPointToPoint());
    EXPECT_FALSE(net0.HasMulticast());
    const NetworkAdapter& logical = map.at("net0:1");
    EXPECT_TRUE(logical.IsUp());
    EXPECT_FALSE(logical.HasBroadcast());
}

TEST(NetworkAdapter, AnAdapterWithoutIPv4HasNoAddresses) {
    FixtureInterfaceEntries f;
    f.Link("eth0", etherFlags, {2, 0, 0, 0, 0, 1})
        .Address("eth0", etherFlags, IPAddressUnified(0xfd00, 0, 0, 0, 0, 0, 0, 2));
    const SharingPtr<const IFAddrList> list = ListOf(f);
    const NetworkAdapter eth0(list, "eth0");
    EXPECT_FALSE(eth0.IPInterface().Exists());
    EXPECT_THROW(eth0.Address(), NoIPAddrInterface);
    EXPECT_THROW(eth0.Broadcast(), NoIPAddrInterface);
    EXPECT_THROW(eth0.NetMask(), NoIPAddrInterface);
    EXPECT_THROW(eth0.SubnetAddress(), NoIPAddrInterface);
    EXPECT_EQ(eth0.MACAddressText(), "02-00-00-00-00-01");
    EXPECT_THROW(NetworkAdapter(list, "eth1"), NoNamedInterfaces);
    EXPECT_THROW(NetworkAdapter(list, "eth0:1"), NoNamedInterfaces);
}

TEST(NetworkAdapter, AdaptersKeepTheirListAlive) {
    FixtureInterfaceEntries f = LoopbackAndBge();
    SharingPtr<const IFAddrList> list = ListOf(f);
    const auto map = std::make_unique<NetworkAdapterMap>(list);
    list.Reset();
    // The records are still there: under the address sanitizer a freed list would be reported.
    EXPECT_EQ(map->at("bge0").IPInterface().Name(), "bge0");
    EXPECT_TRUE(map->at("lo0").Address() == V4(127, 0, 0, 1));
}

} // namespace
