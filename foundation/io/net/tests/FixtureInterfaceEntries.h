// Test support: an InterfaceEntrySource that describes a machine's interfaces in code. Entries
// are listed in the order they are added; the flags, MTU and hardware address of each name are
// kept per name, and a request for a name without an interface fails as the system's would.
#pragma once

#include "foundation/io/net/IPAddressUnified.h"
#include "foundation/io/net/InterfaceEntrySource.h"

#include <net/if.h>
#include <netpacket/packet.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

namespace Testing {

// The socket address of an IPv4 or IPv6 address.
inline UnifiedSockAddr SockAddrOf(const IPAddressUnified& address) {
    UnifiedSockAddr s{};
    if (address.isIPV6()) {
        s.ipv6.sin6_family = AF_INET6;
        std::memcpy(&s.ipv6.sin6_addr, address.AddressBytes().begin(), 16);
    } else {
        s.ipv4.sin_family = AF_INET;
        std::memcpy(&s.ipv4.sin_addr, address.AddressBytes().begin() + 12, 4);
    }
    return s;
}

class FixtureInterfaceEntries : public InterfaceEntrySource {
public:
    struct Interface {
        std::uint16_t flags = 0;
        std::uint32_t mtu = 1500;
        std::vector<std::uint8_t> hardware = std::vector<std::uint8_t>(6, 0);
        bool hardwareFails = false;
    };

    // A link-level entry of `name` with the hardware address `link` (none when empty).
    FixtureInterfaceEntries& Link(const std::string& name, std::uint16_t flags,
                                  std::vector<std::uint8_t> link = {}) {
        InterfaceEntry entry;
        entry.name = name;
        entry.family = AF_PACKET;
        entry.linkAddress = std::move(link);
        entries.push_back(std::move(entry));
        interfaces[name].flags = flags;
        return *this;
    }
    // An address entry; `mask`, `broadcast` and `peer` are listed with it when given.
    FixtureInterfaceEntries& Address(const std::string& name, std::uint16_t flags,
                                     const IPAddressUnified& address,
                                     std::optional<IPAddressUnified> mask = std::nullopt,
                                     std::optional<IPAddressUnified> broadcast = std::nullopt,
                                     std::optional<IPAddressUnified> peer = std::nullopt) {
        InterfaceEntry entry;
        entry.name = name;
        entry.family = address.isIPV6() ? AF_INET6 : AF_INET;
        entry.address = SockAddrOf(address);
        if (mask) entry.netmask = SockAddrOf(*mask);
        if (broadcast) entry.broadcast = SockAddrOf(*broadcast);
        if (peer) entry.peer = SockAddrOf(*peer);
        entries.push_back(std::move(entry));
        interfaces[name].flags = flags;
        return *this;
    }

    std::vector<InterfaceEntry> Entries() override {
        if (entriesFail) throw InterfaceEntryError(EIO);
        return entries;
    }
    std::uint16_t Flags(const std::string& name) override { return Find(name).flags; }
    std::uint32_t MTU(const std::string& name) override { return Find(name).mtu; }
    std::vector<std::uint8_t> HardwareAddress(const std::string& name) override {
        ++hardwareRequests;
        const Interface& found = Find(name);
        if (found.hardwareFails) throw InterfaceEntryError(EOPNOTSUPP);
        return found.hardware;
    }
    std::vector<std::uint8_t> ResolvedHardwareAddress(const UnifiedSockAddr& address) override {
        if (address.generic.sa_family != AF_INET) throw InterfaceEntryError(EINVAL);
        const auto found = resolved.find(address.ipv4.sin_addr.s_addr);
        if (found == resolved.end()) throw InterfaceEntryError(ENXIO);
        return found->second;
    }

    std::vector<InterfaceEntry> entries;
    std::map<std::string, Interface> interfaces;
    // Address resolution's hardware addresses, by IPv4 address in network order.
    std::map<std::uint32_t, std::vector<std::uint8_t>> resolved;
    bool entriesFail = false;
    int hardwareRequests = 0;

private:
    Interface& Find(const std::string& name) {
        const auto found = interfaces.find(name);
        if (found == interfaces.end()) throw InterfaceEntryError(ENXIO);
        return found->second;
    }
};

} // namespace Testing
