// Resolving hosts family by family. Only the local end and literal addresses are resolved here,
// so no test depends on (or reaches) any name server.
#include "foundation/io/net/HostAddressResolver.h"

#include "foundation/io/net/SocketHelpers.h"
#include "foundation/io/net/tests/AddressText.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>

#include <string>
#include <vector>

namespace {

using Mode = ResolveHostAddressesOrderingMode;

// "4 10.1.2.3:80", "6 ::1:80", with " twin 10.1.2.3:80" for a mapped node.
std::string Describe(const SocketIPAddressNode& node) {
    const bool ipv6 = node.Family() == AF_INET6;
    const std::uint16_t port =
        ntohs(ipv6 ? node.Primary().ipv6.sin6_port : node.Primary().ipv4.sin_port);
    std::string text = (ipv6 ? "6 " : "4 ") + AddressText(IPAddressUnified(node, false)) + ":" +
                       std::to_string(port);
    if (node.IsMapped())
        text += " twin " + AddressText(IPAddressUnified(node, true)) + ":" +
                std::to_string(ntohs(node.IPv4Twin().sin_port));
    return text;
}

std::vector<std::string> Describe(const SocketIPAddressList* list) {
    std::vector<std::string> nodes;
    for (const SocketIPAddressNode* node = list ? list->FirstNode() : nullptr; node;
         node = node->NextNode())
        nodes.push_back(Describe(*node));
    return nodes;
}

struct Call {
    int family;
    std::vector<std::string> nodes;
    friend bool operator==(const Call&, const Call&) = default;
    friend void PrintTo(const Call& call, std::ostream* os) {
        *os << call.family << ":";
        for (const std::string& node : call.nodes)
            *os << " [" << node << "]";
    }
};

// Every call until the resolver returns 0, each discarding the previous list.
std::vector<Call> ResolveAll(HostAddressResolver& resolver) {
    std::vector<Call> calls;
    SocketIPAddressList* list = nullptr;
    while (const int family = resolver.GetAddressesForIPAddressFamily(list, true))
        calls.push_back(Call{family, Describe(list)});
    EXPECT_EQ(list, nullptr);
    return calls;
}

std::vector<Call> Resolve(const char* host, Mode mode, bool map = false, int flags = 0,
                          std::uint16_t port = 80) {
    const UStringRef<UTF8> name = EncodingCast<UStringRef<UTF8>>(host);
    HostAddressResolver resolver(name, port, mode, map, flags, IPPROTO_TCP, SOCK_STREAM);
    return ResolveAll(resolver);
}

bool HaveIPv6() {
    return SocketHelpers::IsProtocolFamilyAvailable(AF_INET6);
}

} // namespace

TEST(HostAddressResolver, EmptyHostIsTheLoopbackOfEachFamily) {
    std::vector<Call> expected{{AF_INET, {"4 127.0.0.1:80"}}};
    if (HaveIPv6()) expected.push_back({AF_INET6, {"6 ::0.0.0.1:80"}});
    EXPECT_EQ(Resolve("", Mode::IPV4ThenIPV6), expected);
}

TEST(HostAddressResolver, PassiveEmptyHostIsTheUnspecifiedAddressOfEachFamily) {
    std::vector<Call> expected;
    if (HaveIPv6()) expected.push_back({AF_INET6, {"6 ::0.0.0.0:0"}});
    expected.push_back({AF_INET, {"4 0.0.0.0:0"}});
    EXPECT_EQ(Resolve("", Mode::IPV6ThenIPV4, false, AI_PASSIVE, 0), expected);
}

TEST(HostAddressResolver, IPv4LiteralsInTheIPv6Family) {
    if (!HaveIPv6()) GTEST_SKIP() << "no IPv6 on this host";
    EXPECT_EQ(Resolve("127.0.0.1", Mode::OnlyIPV6),
              (std::vector<Call>{{AF_INET6, {"6 ::0.0.0.1:80"}}}));
    EXPECT_EQ(Resolve("0.0.0.0", Mode::OnlyIPV6),
              (std::vector<Call>{{AF_INET6, {"6 ::0.0.0.0:80"}}}));
    EXPECT_EQ(Resolve("10.1.2.3", Mode::OnlyIPV6),
              (std::vector<Call>{{AF_INET6, {"6 ::ffff:10.1.2.3:80 twin 10.1.2.3:80"}}}));
}

TEST(HostAddressResolver, IPv6LiteralKeepsItsZoneAsScope) {
    if (!HaveIPv6()) GTEST_SKIP() << "no IPv6 on this host";
    EXPECT_EQ(Resolve("fe80::1%3", Mode::OnlyIPV6, false, 0, 443),
              (std::vector<Call>{{AF_INET6, {"6 fe80::0.0.0.1%3:443"}}}));
    const std::uint32_t loopback = if_nametoindex("lo");
    if (loopback == 0) GTEST_SKIP() << "no interface named lo";
    EXPECT_EQ(
        Resolve("fe80::1%lo", Mode::OnlyIPV6, false, 0, 443),
        (std::vector<Call>{{AF_INET6, {"6 fe80::0.0.0.1%" + std::to_string(loopback) + ":443"}}}));
}

TEST(HostAddressResolver, UnknownZoneThrowsNotANumeral) {
    if (!HaveIPv6()) GTEST_SKIP() << "no IPv6 on this host";
    EXPECT_THROW(Resolve("fe80::1%nosuchif0", Mode::OnlyIPV6), NotANumeral);
}

TEST(HostAddressResolver, DottedAddressInTheIPv4Family) {
    EXPECT_EQ(Resolve("10.1.2.3", Mode::OnlyIPV4, false, 0, 8080),
              (std::vector<Call>{{AF_INET, {"4 10.1.2.3:8080"}}}));
}

TEST(HostAddressResolver, AllOnesAddressGoesThroughTheHostLookup) {
    // inet_addr cannot tell 255.255.255.255 from its failure value; the host lookup reads the
    // number itself.
    EXPECT_EQ(Resolve("255.255.255.255", Mode::OnlyIPV4),
              (std::vector<Call>{{AF_INET, {"4 255.255.255.255:80"}}}));
}

TEST(HostAddressResolver, MappingGivesIPv4AddressesInIPv6Form) {
    if (!SocketHelpers::IsCombinedIPV6AndIPV4Stack()) GTEST_SKIP() << "no combined stack";
    EXPECT_EQ(Resolve("10.1.2.3", Mode::IPV4ThenIPV6, true),
              (std::vector<Call>{{AF_INET, {"6 ::ffff:10.1.2.3:80 twin 10.1.2.3:80"}},
                                 {AF_INET6, {"6 ::ffff:10.1.2.3:80 twin 10.1.2.3:80"}}}));
    EXPECT_EQ(Resolve("", Mode::OnlyIPV4, true),
              (std::vector<Call>{{AF_INET, {"6 ::ffff:127.0.0.1:80 twin 127.0.0.1:80"}}}));
}

TEST(HostAddressResolver, MappedPassiveNamedHostResolvesIPv6Only) {
    if (!SocketHelpers::IsCombinedIPV6AndIPV4Stack()) GTEST_SKIP() << "no combined stack";
    EXPECT_EQ(Resolve("10.1.2.3", Mode::OnlyIPV4, true, AI_PASSIVE),
              (std::vector<Call>{{AF_INET6, {"6 ::ffff:10.1.2.3:80 twin 10.1.2.3:80"}}}));
    // The empty host is not a named host: its families stay.
    EXPECT_EQ(Resolve("", Mode::OnlyIPV4, true, AI_PASSIVE).front().family, AF_INET);
}

TEST(HostAddressResolver, KeptListGrowsAcrossCalls) {
    if (!HaveIPv6()) GTEST_SKIP() << "no IPv6 on this host";
    HostAddressResolver resolver(UStringRef<UTF8>(), 5, Mode::IPV4ThenIPV6, false, 0, 0,
                                 SOCK_DGRAM);
    SocketIPAddressList* list = nullptr;
    EXPECT_EQ(resolver.GetAddressesForIPAddressFamily(list, false), AF_INET);
    EXPECT_EQ(Describe(list), (std::vector<std::string>{"4 127.0.0.1:5"}));
    EXPECT_EQ(resolver.GetAddressesForIPAddressFamily(list, false), AF_INET6);
    EXPECT_EQ(Describe(list), (std::vector<std::string>{"4 127.0.0.1:5", "6 ::0.0.0.1:5"}));
    EXPECT_EQ(resolver.GetAddressesForIPAddressFamily(list, false), 0);
    EXPECT_EQ(Describe(list).size(), 2u);
    EXPECT_EQ(resolver.GetAddressesForIPAddressFamily(list, false), 0);
}

TEST(HostAddressResolver, HostWithoutTheFamiliesResolvesNothing) {
    const OSSocketCapabilities none(false);
    HostAddressResolver resolver(UStringRef<UTF8>(), 80, Mode::OnlyIPV6, false, 0, 0, SOCK_STREAM,
                                 none);
    SocketIPAddressList* list = nullptr;
    EXPECT_EQ(resolver.GetAddressesForIPAddressFamily(list, true), 0);
    EXPECT_EQ(list, nullptr);
}

TEST(HostAddressResolver, HostByNameReadsANumericName) {
    hostent entry{};
    SizedAutoArray<char> buffer = CreateArray<char>(10);
    const hostent* found = MultiPlatformGetHostByName("127.0.0.1", entry, buffer);
    ASSERT_EQ(found, &entry);
    EXPECT_EQ(buffer.Size(), 2048u);
    ASSERT_EQ(entry.h_addrtype, AF_INET);
    ASSERT_NE(entry.h_addr_list[0], nullptr);
    EXPECT_EQ(static_cast<unsigned char>(entry.h_addr_list[0][0]), 127);
}

TEST(SizedAutoArray, AssignmentTakesTheArrayOver) {
    SizedAutoArray<char> first = CreateArray<char>(16);
    SizedAutoArray<char> second = CreateArray<char>(4);
    char* const array = first.begin();
    second = first;
    EXPECT_EQ(second.begin(), array);
    EXPECT_EQ(second.Size(), 16u);
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_EQ(first.begin(), nullptr);
    SizedAutoArray<char>& same = second;
    second = same;
    EXPECT_EQ(second.Size(), 16u);
}
