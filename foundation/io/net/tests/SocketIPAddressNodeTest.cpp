// Resolved socket addresses: nodes from addresses and lookup entries, IPv4-mapped forms with
// their IPv4 twins, zones as scope ids, and the owning list.
#include "foundation/io/net/SocketIPAddressList.h"

#include "foundation/io/net/SocketHelpers.h"
#include "foundation/io/net/UnixInterfaces.h"
#include "foundation/io/net/tests/AddressText.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>

#include <cstring>

namespace {

// Mapping IPv4 into IPv6 makes sense only where an IPv6 socket also carries IPv4, so the test that
// depends on it is skipped elsewhere.
bool Combined() {
    return SocketHelpers::IsCombinedIPV6AndIPV4Stack();
}

} // namespace

TEST(SocketIPAddressNode, IPv4AddressWithoutMapping) {
    const SocketIPAddressNode node(ParseAddress("10.1.2.3"), 8080, false);
    EXPECT_EQ(node.Family(), AF_INET);
    // The length follows the family of the primary address and not the size of the union that
    // holds it.
    EXPECT_EQ(node.Length(), sizeof(sockaddr_in));
    EXPECT_EQ(ntohs(node.Primary().ipv4.sin_port), 8080);
    EXPECT_EQ(ntohl(node.Primary().ipv4.sin_addr.s_addr), 0x0A010203u);
    EXPECT_TRUE(node.IsNumeric());
    EXPECT_FALSE(node.IsMapped());
    EXPECT_EQ(IPAddressUnified(node, true), ParseAddress("10.1.2.3"));
}

TEST(SocketIPAddressNode, IPv4AddressMappedOnACombinedStack) {
    if (!Combined()) GTEST_SKIP() << "no combined stack";
    const SocketIPAddressNode node(ParseAddress("10.1.2.3"), 443, true);
    EXPECT_EQ(node.Family(), AF_INET6);
    EXPECT_EQ(node.Length(), sizeof(sockaddr_in6));
    EXPECT_TRUE(node.IsMapped());
    EXPECT_EQ(ntohs(node.Primary().ipv6.sin6_port), 443);
    EXPECT_EQ(node.IPv4Twin().sin_family, AF_INET);
    EXPECT_EQ(ntohs(node.IPv4Twin().sin_port), 443);
    EXPECT_EQ(ntohl(node.IPv4Twin().sin_addr.s_addr), 0x0A010203u);
    EXPECT_EQ(AddressText(IPAddressUnified(node, false)), "::ffff:10.1.2.3");
    // The flag chooses whether a mapped node is turned back into IPv4 when it is read.
    EXPECT_EQ(AddressText(IPAddressUnified(node, true)), "10.1.2.3");
}

TEST(SocketIPAddressNode, MappedIPv6AddressFillsTheTwin) {
    // An address that arrives already mapped fills the twin even though no mapping is asked for,
    // so IsMapped() depends on the address as well as on the flag.
    const SocketIPAddressNode node(ParseAddress("::ffff:192.168.0.9"), 80, false);
    EXPECT_EQ(node.Family(), AF_INET6);
    EXPECT_TRUE(node.IsMapped());
    EXPECT_EQ(ntohl(node.IPv4Twin().sin_addr.s_addr), 0xC0A80009u);
    EXPECT_EQ(ntohs(node.IPv4Twin().sin_port), 80);
}

TEST(SocketIPAddressNode, ZoneBecomesTheScopeId) {
    EXPECT_EQ(SocketIPAddressNode(ParseAddress("fe80::1"), 0, false).Primary().ipv6.sin6_scope_id,
              0u);
    EXPECT_EQ(SocketIPAddressNode(ParseAddress("fe80::1%3"), 0, false).Primary().ipv6.sin6_scope_id,
              3u);
    // This is the largest value that fits the 32-bit scope id.
    EXPECT_EQ(SocketIPAddressNode(ParseAddress("fe80::1%4294967295"), 0, false)
                  .Primary()
                  .ipv6.sin6_scope_id,
              4294967295u);
    // The index of an interface differs between hosts, so it is looked up rather than written
    // down. The numeric zones above are tested before any skip.
    const std::uint32_t loopback = if_nametoindex("lo");
    if (loopback == 0) GTEST_SKIP() << "no interface named lo";
    EXPECT_EQ(
        SocketIPAddressNode(ParseAddress("fe80::1%lo"), 0, false).Primary().ipv6.sin6_scope_id,
        loopback);
    EXPECT_EQ(UnixPlatform::InterfaceIndexOfName("lo"), loopback);
}

TEST(SocketIPAddressNode, ZoneThatIsNeitherNumberNorInterfaceThrows) {
    // The zone names no interface, so it is read as a number and fails there.
    EXPECT_THROW(SocketIPAddressNode(ParseAddress("fe80::1%nosuchif0"), 0, false), NotANumeral);
    // One more than the largest scope id. Wrapping round would give 0, the value of an address
    // without a zone, so the number is refused.
    EXPECT_THROW(SocketIPAddressNode(ParseAddress("fe80::1%4294967296"), 0, false),
                 NumeralTooLarge);
}

TEST(SocketIPAddressNode, FromLookupEntries) {
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(1); // replaced by the node's port
    inet_pton(AF_INET, "127.0.0.1", &ipv4.sin_addr);
    addrinfo entry{};
    entry.ai_family = AF_INET;
    // This flag is what makes the node numeric; the second entry below lacks it and gives a node
    // that is not.
    entry.ai_flags = AI_NUMERICHOST;
    entry.ai_addr = reinterpret_cast<sockaddr*>(&ipv4);
    entry.ai_addrlen = sizeof ipv4;
    const SocketIPAddressNode node(entry, 99, false);
    EXPECT_EQ(node.Family(), AF_INET);
    EXPECT_TRUE(node.IsNumeric());
    EXPECT_EQ(ntohs(node.Primary().ipv4.sin_port), 99);
    EXPECT_EQ(AddressText(IPAddressUnified(node, false)), "127.0.0.1");

    sockaddr_in6 ipv6{};
    ipv6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "fe80::7", &ipv6.sin6_addr);
    ipv6.sin6_scope_id = 2;
    // Clearing the entry removes the numeric flag and the pointer to the IPv4 address before it is
    // used again.
    entry = addrinfo{};
    entry.ai_family = AF_INET6;
    entry.ai_addr = reinterpret_cast<sockaddr*>(&ipv6);
    entry.ai_addrlen = sizeof ipv6;
    // Mapping is asked for, but the address is already IPv6 and not in mapped form, so it stays as
    // it is and gets no twin.
    const SocketIPAddressNode node6(entry, 99, true);
    EXPECT_EQ(node6.Family(), AF_INET6);
    EXPECT_FALSE(node6.IsNumeric());
    EXPECT_FALSE(node6.IsMapped());
    EXPECT_EQ(AddressText(IPAddressUnified(node6, true)), "fe80::0.0.0.7%2");
}

TEST(SocketIPAddressNode, CopyTakesValuesNotLinks) {
    SocketIPAddressList list;
    // A mapped address is used so that the copy has a twin to carry over as well.
    list.AddNew(ParseAddress("::ffff:1.2.3.4"), 7, false);
    const SocketIPAddressNode copy(*list.FirstNode());
    EXPECT_FALSE(copy.IsLinked());
    EXPECT_TRUE(copy.IsMapped());
    EXPECT_EQ(copy.Family(), AF_INET6);
    // The comparison covers the whole union, so a copy of only the bytes the family uses could
    // fail here.
    EXPECT_EQ(std::memcmp(&copy.Primary(), &list.FirstNode()->Primary(), sizeof(UnifiedSockAddr)),
              0);
    EXPECT_EQ(ntohs(copy.IPv4Twin().sin_port), 7);
}

TEST(SocketIPAddressList, AddNewAcceptsOnlyValidAddressesAndInternetFamilies) {
    SocketIPAddressList list;
    // AddNew returns how many nodes it added, so 0 means refused and leaves the list as it was.
    EXPECT_EQ(list.AddNew(IPAddressUnified(false, false), 1, false), 0);
    addrinfo unixEntry{};
    unixEntry.ai_family = AF_UNIX;
    // The entry has a null ai_addr, so its family has to be turned down before the address is
    // read.
    EXPECT_EQ(list.AddNew(unixEntry, 1, false), 0);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.AddNew(ParseAddress("1.1.1.1"), 1, false), 1);
    EXPECT_EQ(list.AddNew(ParseAddress("::2"), 1, false), 1);
    EXPECT_EQ(list.Count(), 2u);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(SocketIPAddressList, NextOfDifferentFamily) {
    SocketIPAddressList list;
    list.AddNew(ParseAddress("1.1.1.1"), 1, false);
    list.AddNew(ParseAddress("2.2.2.2"), 1, false);
    list.AddNew(ParseAddress("::ffff:3.3.3.3"), 1, false);
    list.AddNew(ParseAddress("::4"), 1, false);
    // The list owns its nodes, so these pointers hold only while the list exists and its nodes are
    // not removed.
    SocketIPAddressNode* first = list.FirstNode();
    SocketIPAddressNode* mapped = first->NextNode()->NextNode();
    EXPECT_EQ(first->NextOfDifferentFamily(false), mapped);
    // Counted as IPv4, the mapped node joins the IPv4 run.
    EXPECT_EQ(first->NextOfDifferentFamily(true), mapped->NextNode());
    // The mapped node and "::4" are both stored as AF_INET6, so nothing different follows. With
    // the flag set the mapped node counts as IPv4 and "::4" differs from it.
    EXPECT_EQ(mapped->NextOfDifferentFamily(false), nullptr);
    EXPECT_EQ(mapped->NextOfDifferentFamily(true), mapped->NextNode());
    EXPECT_EQ(mapped->NextNode()->NextOfDifferentFamily(false), nullptr);
}
