// The host's network interfaces as an InterfaceEntrySource: the entries come from getifaddrs (its
// AF_PACKET entries are the link-level ones, IPv4 entries carry their labels, such as eth0:1),
// the requests from interface ioctls on an IPv4 datagram socket. The mask, broadcast and peer
// addresses are the ones getifaddrs lists with each entry: Linux answers the per-name mask and
// address ioctls per label and for IPv4 only, which would give a secondary address its
// primary's values.
#pragma once

#include "foundation/io/net/InterfaceEntrySource.h"

namespace UnixPlatform {

class UnixInterfaceEntries : public InterfaceEntrySource {
public:
    // getifaddrs' entries that have an address, in its order (every link-level entry, then the
    // IPv4 ones, then the IPv6 ones); an entry without an address is one that the system's
    // address list does not show.
    std::vector<InterfaceEntry> Entries() override;
    // SIOCGIFFLAGS (the low 16 bits).
    std::uint16_t Flags(const std::string& name) override;
    // SIOCGIFMTU.
    std::uint32_t MTU(const std::string& name) override;
    // SIOCGIFHWADDR: the first six bytes of the hardware address.
    std::vector<std::uint8_t> HardwareAddress(const std::string& name) override;
    // SIOCGARP for an IPv4 address: the six bytes of its resolved hardware address.
    std::vector<std::uint8_t> ResolvedHardwareAddress(const UnifiedSockAddr& address) override;
};

// The process's source of the host's interfaces.
InterfaceEntrySource& SystemInterfaceEntries();

// While one lives, the requests that this thread makes of the host's interfaces share one socket,
// made at the first of them and closed when the thread's outermost hold ends; without a hold each
// request makes and closes a socket of its own. An enumeration holds one across its requests, a
// few for every entry. Holds nest; one belongs to the thread that made it.
class InterfaceRequestHold {
public:
    InterfaceRequestHold() noexcept;
    ~InterfaceRequestHold();
    InterfaceRequestHold(const InterfaceRequestHold&) = delete;
    InterfaceRequestHold& operator=(const InterfaceRequestHold&) = delete;
};

} // namespace UnixPlatform
