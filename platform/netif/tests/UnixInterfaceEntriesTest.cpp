// The host's interfaces: the loopback's link-level and address entries and its requests, unknown
// names, and the agent's address list read through the system's source.
#include "platform/netif/UnixInterfaceEntries.h"

#include "foundation/io/net/IPAddressUnified.h"
#include "foundation/io/platformhelpers/IPAddressListSpecialized.h"

#include <net/if.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace {

using UnixPlatform::SystemInterfaceEntries;

TEST(UnixInterfaceEntries, TheLoopbackIsListedWithItsLinkAndItsAddress) {
    const std::vector<InterfaceEntry> entries = SystemInterfaceEntries().Entries();
    const auto link = std::find_if(entries.begin(), entries.end(), [](const InterfaceEntry& e) {
        return e.name == "lo" && e.family == AF_PACKET;
    });
    ASSERT_NE(link, entries.end());
    const auto address = std::find_if(entries.begin(), entries.end(), [](const InterfaceEntry& e) {
        return e.name == "lo" && e.family == AF_INET;
    });
    ASSERT_NE(address, entries.end());
    EXPECT_TRUE(IPAddressUnified(address->address) == IPAddressUnified(127, 0, 0, 1));
    ASSERT_TRUE(address->netmask.has_value());
    EXPECT_EQ(IPAddressUnified(*address->netmask).prefixLengthOfMask(), 8u);
    EXPECT_FALSE(address->broadcast.has_value());
    // getifaddrs lists every link-level entry before the addresses.
    EXPECT_LT(link - entries.begin(), address - entries.begin());
    for (const InterfaceEntry& e : entries)
        EXPECT_LE(e.name.size(), 15u);

    InterfaceEntrySource& source = SystemInterfaceEntries();
    EXPECT_TRUE(source.Flags("lo") & IFF_LOOPBACK);
    EXPECT_TRUE(source.Flags("lo") & IFF_UP);
    EXPECT_GT(source.MTU("lo"), 0u);
    EXPECT_EQ(source.HardwareAddress("lo"), std::vector<std::uint8_t>(6, 0));
}

TEST(UnixInterfaceEntries, RequestsForUnknownNamesFail) {
    InterfaceEntrySource& source = SystemInterfaceEntries();
    for (const std::string& name : {std::string("no-such-if0"), std::string(16, 'x'),
                                    std::string(10000, 'y'), std::string()}) {
        EXPECT_THROW(source.Flags(name), InterfaceEntryError) << name.size();
        EXPECT_THROW(source.MTU(name), InterfaceEntryError) << name.size();
        EXPECT_THROW(source.HardwareAddress(name), InterfaceEntryError) << name.size();
    }
    UnifiedSockAddr v6{};
    v6.generic.sa_family = AF_INET6;
    EXPECT_THROW(source.ResolvedHardwareAddress(v6), InterfaceEntryError);
}

// The descriptors this process has open.
std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(UnixInterfaceEntries, RequestsUnderAHoldShareOneSocketThatItsEndCloses) {
    InterfaceEntrySource& source = SystemInterfaceEntries();
    const std::size_t before = OpenDescriptors();
    {
        const UnixPlatform::InterfaceRequestHold hold;
        // No request yet: no socket.
        EXPECT_EQ(OpenDescriptors(), before);
        EXPECT_TRUE(source.Flags("lo") & IFF_LOOPBACK);
        const std::size_t held = OpenDescriptors();
        EXPECT_EQ(held, before + 1);
        {
            const UnixPlatform::InterfaceRequestHold inner;
            EXPECT_GT(source.MTU("lo"), 0u);
            EXPECT_EQ(source.HardwareAddress("lo"), std::vector<std::uint8_t>(6, 0));
        }
        // The inner hold's end leaves the outer one's socket, which a failed request keeps too.
        EXPECT_THROW(source.Flags("no-such-if0"), InterfaceEntryError);
        EXPECT_TRUE(source.Flags("lo") & IFF_UP);
        EXPECT_EQ(OpenDescriptors(), held);
    }
    EXPECT_EQ(OpenDescriptors(), before);
    // Without a hold every request closes its own socket again.
    EXPECT_TRUE(source.Flags("lo") & IFF_LOOPBACK);
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(UnixInterfaceEntries, AHoldIsTheThreadsOwn) {
    InterfaceEntrySource& source = SystemInterfaceEntries();
    const UnixPlatform::InterfaceRequestHold hold;
    EXPECT_TRUE(source.Flags("lo") & IFF_LOOPBACK);
    const std::size_t held = OpenDescriptors();
    std::size_t duringOther = 0;
    std::thread other([&] {
        // A hold of the other thread's own makes its own socket beside this thread's.
        const UnixPlatform::InterfaceRequestHold otherHold;
        EXPECT_TRUE(source.Flags("lo") & IFF_LOOPBACK);
        duringOther = OpenDescriptors();
    });
    other.join();
    EXPECT_EQ(duringOther, held + 1);
    EXPECT_EQ(OpenDescriptors(), held);
}

TEST(UnixInterfaceEntries, TheAgentsAddressListCanBeRead) {
    IPAddressListSpecialized list(true, false, true, true, false, SystemInterfaceEntries());
    for (const IPAddressUnified& address : list.Addresses())
        EXPECT_FALSE(address.isAnyAddress());
    EXPECT_FALSE(list.UpdateIPList());

    const InterfaceAddressList system = InterfaceAddressList::Read(SystemInterfaceEntries());
    int count = 0;
    for (const InterfaceAddress* a = system.GetFirstIPAddrWithParam(InterfaceAddress::IPv4); a;
         a = a->NextIPAddrWithParam(InterfaceAddress::IPv4)) {
        EXPECT_FALSE(a->Address().isIPV6());
        ++count;
    }
    EXPECT_GE(count, 1) << "no IPv4 address at all, not even loopback";
}

} // namespace
