// SocketIPAddressNode: one resolved socket address in a SocketIPAddressList. The primary socket
// address (IPv4 or IPv6, port in network byte order) is what a socket connects or binds to; when
// it carries an IPv4 address in IPv4-mapped form, the IPv4 twin holds the same address and port
// as a plain IPv4 socket address.
#pragma once

#include "foundation/core/stacks/ListNode.h"
#include "foundation/io/net/IPAddressUnified.h"
#include "foundation/io/net/UnifiedSockAddr.h"

#include <netdb.h>
#include <netinet/in.h>

#include <cstdint>

class SocketIPAddressNode : public ListNode {
public:
    // From one AF_INET or AF_INET6 entry of a getaddrinfo result. With `map` on a combined stack
    // an IPv4 address becomes IPv4-mapped IPv6. `numeric` is the entry's AI_NUMERICHOST flag.
    SocketIPAddressNode(const addrinfo& result, std::uint16_t port, bool map);
    // From an address; IPv4 is mapped as above. An IPv6 zone becomes the scope id: a decimal
    // zone is the id itself, any other zone names an interface. Throws NotANumeral for a zone
    // that is neither, NumeralTooLarge for a decimal zone beyond 32 bits.
    SocketIPAddressNode(const IPAddressUnified& address, std::uint16_t port, bool map);
    // Copies the addresses and flags, not the list links.
    SocketIPAddressNode(const SocketIPAddressNode& other);
    SocketIPAddressNode& operator=(const SocketIPAddressNode&) = delete;

    const UnifiedSockAddr& Primary() const { return primary_; }
    const sockaddr* SocketAddress() const { return &primary_.generic; }
    const sockaddr_in& IPv4Twin() const { return twin_; }
    // The size of the primary's address structure.
    std::uint32_t Length() const { return length_; }
    bool IsNumeric() const { return numeric_ != 0; }
    bool IsMapped() const { return mapped_ != 0; }
    std::uint16_t Family() const { return family_; }

    // The next node of the list; null at the end.
    SocketIPAddressNode* NextNode() const;
    // The first following node of another family; with `treatMappedAsIPv4`, a mapped node counts
    // as AF_INET on both sides. Null when there is none.
    SocketIPAddressNode* NextOfDifferentFamily(bool treatMappedAsIPv4) const;

private:
    void SetIPv4(const in_addr& address, std::uint16_t port, bool map);
    void SetIPv6(const in6_addr& address, std::uint16_t port, std::uint32_t scope);
    int EffectiveFamily(bool treatMappedAsIPv4) const;

    UnifiedSockAddr primary_{};
    sockaddr_in twin_{};
    std::uint32_t length_ = 0;
    std::uint8_t numeric_ = 0;
    std::uint8_t mapped_ = 0;
    std::uint16_t family_ = 0;
};
