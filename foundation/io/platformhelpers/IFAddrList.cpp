// Walking the interface address list by kind.
#include "foundation/io/platformhelpers/IFAddrList.h"

#include "foundation/io/platformhelpers/UnixInterfaceAddresses.h"

#include <utility>

IFAddr::IFAddr(std::uint32_t flags, const IPAddressUnified& address,
               const IPAddressUnified* broadcastAddress)
    : flags_(flags), hasAddress_(true), hasBroadcast_(broadcastAddress != nullptr),
      address_(address), broadcast_(broadcastAddress ? *broadcastAddress : IPAddressUnified()) {}

bool IFAddr::IsOfKind(int kind) const noexcept {
    return kind == Both || (kind == IPv6) == address_.isIPV6();
}

const IFAddr* IFAddr::NextIPAddrWithParam(int kind) const {
    return list_ ? list_->Find(index_ + 1, kind) : nullptr;
}

IFAddrList IFAddrList::System() {
    return IFAddrList(UnixPlatform::ReadInterfaceAddresses());
}

IFAddrList::IFAddrList(std::vector<IFAddr> entries) : entries_(std::move(entries)) {
    Adopt();
}

IFAddrList::IFAddrList(IFAddrList&& other) noexcept : entries_(std::move(other.entries_)) {
    Adopt();
    other.entries_.clear();
}

IFAddrList& IFAddrList::operator=(IFAddrList&& other) noexcept {
    entries_ = std::move(other.entries_);
    other.entries_.clear();
    Adopt();
    return *this;
}

const IFAddr* IFAddrList::GetFirstIPAddrWithParam(int kind) const {
    return Find(0, kind);
}

void IFAddrList::FreeList() noexcept {
    entries_.clear();
}

const IFAddr* IFAddrList::Find(std::size_t index, int kind) const {
    for (; index < entries_.size(); ++index) {
        if (entries_[index].IsOfKind(kind)) return &entries_[index];
    }
    return nullptr;
}

void IFAddrList::Adopt() noexcept {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        entries_[i].list_ = this;
        entries_[i].index_ = i;
    }
}
