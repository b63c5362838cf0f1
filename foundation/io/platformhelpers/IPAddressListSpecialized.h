// IPAddressListSpecialized: the machine's IP addresses as the agent reports them, refreshed on
// demand, with the news whether they changed. The options choose which addresses count: those of
// loopback interfaces, interfaces' broadcast addresses (each right behind its interface's
// address), and IPv6 addresses. Addresses of interfaces that are down, and all-zero addresses,
// never count.
#pragma once

#include "foundation/io/net/IPAddressUnified.h"
#include "foundation/io/platformhelpers/InterfaceAddressList.h"

#include <functional>
#include <vector>

class IPAddressListSpecialized {
public:
    // Where the interface addresses come from: given the walk's kind (InterfaceAddress::IPv4 or
    // InterfaceAddress::Both), a list of them.
    using InterfaceSource = std::function<InterfaceAddressList(int kind)>;

    // With `refreshNow`, the list is read at once (UpdateIPList). `reserved` is accepted for
    // callers that pass it and used by nothing. The addresses are read from `source`
    // (InterfaceAddressList::Read), which must outlive the list.
    IPAddressListSpecialized(bool refreshNow, bool includeLoopback, bool includeBroadcast,
                             bool includeIPv6, bool reserved, InterfaceEntrySource& source);
    IPAddressListSpecialized(bool refreshNow, bool includeLoopback, bool includeBroadcast,
                             bool includeIPv6, bool reserved, InterfaceSource source);

    // Reads the addresses again; the stored list then holds exactly the current ones. True when
    // they differ from the stored ones in any place (added, replaced or removed).
    bool UpdateIPList();

    const std::vector<IPAddressUnified>& Addresses() const noexcept { return addresses_; }
    bool Changed() const noexcept { return changed_; }

private:
    // Takes `address` at the walk's position: steps over an equal stored entry, or cuts the list
    // there and appends from then on.
    void Take(const IPAddressUnified& address, std::size_t& position, bool& appending);

    std::vector<IPAddressUnified> addresses_;
    bool includeLoopback_;
    bool includeBroadcast_;
    bool includeIPv6_;
    bool changed_ = false;
    InterfaceSource source_;
};
