// Walking the interface address list by kind.
#include "foundation/io/platformhelpers/InterfaceAddressList.h"

#include <optional>
#include <utility>

InterfaceAddress::InterfaceAddress(std::uint32_t flags, const IPAddressUnified& address,
                                   const IPAddressUnified* broadcastAddress)
    : flags_(flags), hasAddress_(true), hasBroadcast_(broadcastAddress != nullptr),
      address_(address), broadcast_(broadcastAddress ? *broadcastAddress : IPAddressUnified()) {}

bool InterfaceAddress::IsOfKind(int kind) const noexcept {
    return kind == Both || (kind == IPv6) == address_.isIPV6();
}

const InterfaceAddress* InterfaceAddress::NextIPAddrWithParam(int kind) const {
    return list_ ? list_->Find(index_ + 1, kind) : nullptr;
}

InterfaceAddressList InterfaceAddressList::Read(InterfaceEntrySource& source) {
    std::vector<InterfaceAddress> entries;
    for (const InterfaceEntry& entry : source.Entries()) {
        if (entry.family != AF_INET && entry.family != AF_INET6) continue;
        const std::uint32_t flags = source.Flags(entry.name);
        std::optional<UnifiedSockAddr> destination;
        if (flags & InterfaceAddress::broadcast) destination = entry.broadcast;
        if (flags & InterfaceAddress::pointToPoint) destination = entry.peer;
        const bool hasBroadcast = (flags & InterfaceAddress::broadcast) && destination &&
                                  destination->generic.sa_family == entry.family;
        const IPAddressUnified broadcast =
            hasBroadcast ? IPAddressUnified(*destination) : IPAddressUnified();
        entries.emplace_back(flags, IPAddressUnified(entry.address),
                             hasBroadcast ? &broadcast : nullptr);
    }
    return InterfaceAddressList(std::move(entries));
}

InterfaceAddressList::InterfaceAddressList(std::vector<InterfaceAddress> entries)
    : entries_(std::move(entries)) {
    Adopt();
}

InterfaceAddressList::InterfaceAddressList(InterfaceAddressList&& other) noexcept
    : entries_(std::move(other.entries_)) {
    Adopt();
    other.entries_.clear();
}

InterfaceAddressList& InterfaceAddressList::operator=(InterfaceAddressList&& other) noexcept {
    entries_ = std::move(other.entries_);
    other.entries_.clear();
    Adopt();
    return *this;
}

const InterfaceAddress* InterfaceAddressList::GetFirstIPAddrWithParam(int kind) const {
    return Find(0, kind);
}

void InterfaceAddressList::FreeList() noexcept {
    entries_.clear();
}

const InterfaceAddress* InterfaceAddressList::Find(std::size_t index, int kind) const {
    for (; index < entries_.size(); ++index) {
        if (entries_[index].IsOfKind(kind)) return &entries_[index];
    }
    return nullptr;
}

void InterfaceAddressList::Adopt() noexcept {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        entries_[i].list_ = this;
        entries_[i].index_ = i;
    }
}
