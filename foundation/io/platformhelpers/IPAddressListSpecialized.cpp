// Refreshing the address list in one walk that keeps the stored list's unchanged front.
#include "foundation/io/platformhelpers/IPAddressListSpecialized.h"

#include <utility>

IPAddressListSpecialized::IPAddressListSpecialized(bool refreshNow, bool includeLoopback,
                                                   bool includeBroadcast, bool includeIPv6,
                                                   bool /*reserved*/, InterfaceSource source)
    : includeLoopback_(includeLoopback), includeBroadcast_(includeBroadcast),
      includeIPv6_(includeIPv6), source_(std::move(source)) {
    if (refreshNow) UpdateIPList();
}

IPAddressListSpecialized::IPAddressListSpecialized(bool refreshNow, bool includeLoopback,
                                                   bool includeBroadcast, bool includeIPv6,
                                                   bool reserved, InterfaceEntrySource& source)
    : IPAddressListSpecialized(refreshNow, includeLoopback, includeBroadcast, includeIPv6, reserved,
                               [&source](int) { return InterfaceAddressList::Read(source); }) {}

bool IPAddressListSpecialized::UpdateIPList() {
    changed_ = false;
    const int kind = includeIPv6_ ? InterfaceAddress::Both : InterfaceAddress::IPv4;
    InterfaceAddressList list = source_(kind);
    std::size_t position = 0;
    bool appending = false;
    for (const InterfaceAddress* entry = list.GetFirstIPAddrWithParam(kind); entry;
         entry = entry->NextIPAddrWithParam(kind)) {
        if (!(entry->Flags() & InterfaceAddress::up) || !entry->HasAddress()) continue;
        if ((entry->Flags() & InterfaceAddress::loopback) && !includeLoopback_) continue;
        if (entry->Address().isAnyAddress()) continue;
        Take(entry->Address(), position, appending);
        if (includeBroadcast_ && entry->HasBroadcast())
            Take(entry->Broadcast(), position, appending);
    }
    if (!appending && position < addresses_.size()) {
        addresses_.resize(position);
        changed_ = true;
    }
    list.FreeList();
    return changed_;
}

void IPAddressListSpecialized::Take(const IPAddressUnified& address, std::size_t& position,
                                    bool& appending) {
    if (!appending && position < addresses_.size() && addresses_[position] == address) {
        ++position;
        return;
    }
    if (!appending) {
        addresses_.resize(position);
        changed_ = true;
        appending = true;
    }
    addresses_.push_back(address);
}
