// Building resolved socket addresses from lookup results and from IPAddressUnified values, and
// the IPAddressUnified of a node. Ports are given in host order and stored in network order.
#include "foundation/io/net/SocketIPAddressNode.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/io/net/OSSocketCapabilities.h"
#include "foundation/io/net/UnixInterfaces.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The scope id of an IPv6 zone: a decimal zone is the id, any other zone the name of an
// interface. The empty zone is scope 0.
std::uint32_t ScopeOfZone(ConstData zone) {
    if (zone.IsEmpty()) return 0;
    // Zone "2" becomes scope 2 without checking that such an interface exists, while "eth0" is
    // looked up by name.
    if (Ascii::Numeric().ContainsAll(zone)) return ReadAsciiDecimalNumeral(zone);
    const std::string name = MakeString(zone);
    const std::uint32_t index = UnixPlatform::InterfaceIndexOfName(name.c_str());
    // No interface has index 0, so it signals an unknown name. Returning it would make the address
    // look as if it had no zone.
    if (index == 0) throw NotANumeral();
    return index;
}

// The socket address of a lookup entry, copied as far as the structure reaches; the rest zero.
template <class SocketAddress>
SocketAddress EntryAddress(const addrinfo& result) {
    SocketAddress address{};
    // The smaller of the two sizes guards both sides: a short entry is not read past its end, and
    // a long one does not overrun `address`. An entry without an address gives the all-zero one.
    if (result.ai_addr)
        std::memcpy(&address, result.ai_addr,
                    std::min<std::size_t>(result.ai_addrlen, sizeof address));
    return address;
}

} // namespace

SocketIPAddressNode::SocketIPAddressNode(const addrinfo& result, std::uint16_t port, bool map) {
    numeric_ = (result.ai_flags & AI_NUMERICHOST) != 0 ? 1 : 0;
    // Only the address, and for IPv6 the scope, is taken from the entry; its own port is ignored
    // in favour of `port`. Any other family would leave length_ and family_ at 0, which
    // SocketIPAddressList::AddNew prevents by filtering first.
    if (result.ai_family == AF_INET)
        SetIPv4(EntryAddress<sockaddr_in>(result).sin_addr, port, map);
    else if (result.ai_family == AF_INET6)
        SetIPv6(EntryAddress<sockaddr_in6>(result).sin6_addr, port,
                EntryAddress<sockaddr_in6>(result).sin6_scope_id);
}

SocketIPAddressNode::SocketIPAddressNode(const IPAddressUnified& address, std::uint16_t port,
                                         bool map) {
    numeric_ = 1;
    if (!address.isIPV6()) {
        in_addr ipv4{};
        std::memcpy(&ipv4, address.FamilyBytes().begin(), sizeof ipv4);
        SetIPv4(ipv4, port, map);
        return;
    }
    in6_addr ipv6{};
    std::memcpy(&ipv6, address.AddressBytes().begin(), sizeof ipv6);
    SetIPv6(ipv6, port, ScopeOfZone(address.Zone()));
    if (!address.isIPV4Mapped()) return;
    mapped_ = 1;
    twin_.sin_family = AF_INET;
    twin_.sin_port = htons(port);
    std::memcpy(&twin_.sin_addr, address.AddressBytes().begin() + 12, sizeof twin_.sin_addr);
}

// The base is default-constructed on purpose: copying the links would make the new node appear to
// be in the other's list. A field added to the class must be added here too, or copies lose it.
SocketIPAddressNode::SocketIPAddressNode(const SocketIPAddressNode& other)
    : ListNode(), primary_(other.primary_), twin_(other.twin_), length_(other.length_),
      numeric_(other.numeric_), mapped_(other.mapped_), family_(other.family_) {}

void SocketIPAddressNode::SetIPv4(const in_addr& address, std::uint16_t port, bool map) {
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(port);
    ipv4.sin_addr = address;
    // Without a combined stack a request to map is dropped: the node stays plain IPv4, with
    // mapped_ 0 and the twin left zero.
    if (!(map && theOSSocketCapabilitiesSingleton().IsCombinedIPV6AndIPV4Stack())) {
        primary_.ipv4 = ipv4;
        length_ = sizeof(sockaddr_in);
        family_ = AF_INET;
        return;
    }
    twin_ = ipv4;
    in6_addr mappedAddress{};
    mappedAddress.s6_addr[10] = 0xFF;
    mappedAddress.s6_addr[11] = 0xFF;
    std::memcpy(&mappedAddress.s6_addr[12], &address, sizeof address);
    SetIPv6(mappedAddress, port, 0);
    mapped_ = 1;
}

void SocketIPAddressNode::SetIPv6(const in6_addr& address, std::uint16_t port,
                                  std::uint32_t scope) {
    sockaddr_in6 ipv6{};
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = htons(port);
    ipv6.sin6_addr = address;
    ipv6.sin6_scope_id = scope;
    primary_.ipv6 = ipv6;
    // Length and family must change together with the primary, because they tell a reader which
    // form the union holds and how many bytes to pass to a socket call.
    length_ = sizeof(sockaddr_in6);
    family_ = AF_INET6;
}

SocketIPAddressNode* SocketIPAddressNode::NextNode() const {
    // The cast relies on the list holding nothing but SocketIPAddressNode objects;
    // SocketIPAddressList ensures this by inheriting List privately and adding only through
    // Append.
    return static_cast<SocketIPAddressNode*>(Next());
}

int SocketIPAddressNode::EffectiveFamily(bool treatMappedAsIPv4) const {
    return treatMappedAsIPv4 && IsMapped() ? AF_INET : family_;
}

SocketIPAddressNode* SocketIPAddressNode::NextOfDifferentFamily(bool treatMappedAsIPv4) const {
    const int family = EffectiveFamily(treatMappedAsIPv4);
    // Take a mapped node followed by another mapped one and a native IPv6 one. With
    // treatMappedAsIPv4 the first counts as AF_INET and the search returns the third; without it
    // all three are AF_INET6 and the result is null.
    for (SocketIPAddressNode* node = NextNode(); node; node = node->NextNode())
        if (node->EffectiveFamily(treatMappedAsIPv4) != family) return node;
    return nullptr;
}

namespace {

UnifiedSockAddr AddressOfNode(const SocketIPAddressNode& node, bool unmap) {
    UnifiedSockAddr address{};
    // Only a mapped node has a filled twin, so `unmap` has no effect on others and their primary
    // is used.
    if (node.IsMapped() && unmap)
        address.ipv4 = node.IPv4Twin();
    else
        address = node.Primary();
    return address;
}

} // namespace

IPAddressUnified::IPAddressUnified(const SocketIPAddressNode& node, bool unmap)
    : IPAddressUnified(AddressOfNode(node, unmap)) {}
