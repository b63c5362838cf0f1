// Walking the interface record list by family, and reading a record's addresses.
#include "relevance/inspectors/network/IFAddrList.h"

#include "foundation/io/net/UnifiedSockAddr.h"

#include <cstring>

namespace {

const ifaddrs_local* NextMatching(const ifaddrs_local* record, int which) {
    while (record != nullptr && !RecordMatches(record, which))
        record = record->ifa_next;
    return record;
}

const ifaddrs_local* NextLink(const ifaddrs_local* record) {
    while (record != nullptr && FamilyOfRecord(record) != familyLink)
        record = record->ifa_next;
    return record;
}

IPAddressUnified AddressOfSockAddr(const sockaddr* address) {
    UnifiedSockAddr copy{};
    std::memcpy(&copy, address, sizeof copy);
    return IPAddressUnified(copy);
}

} // namespace

std::uint16_t FamilyOfRecord(const ifaddrs_local* record) {
    return record && record->ifa_addr ? record->ifa_addr->sa_family : 0;
}

bool RecordMatches(const ifaddrs_local* record, int which) {
    const std::uint16_t family = FamilyOfRecord(record);
    switch (which) {
    case whichIPv4:
        return family == familyIPv4;
    case whichIPv6:
        return family == familyIPv6;
    case whichIPv4or6:
        return family == familyIPv4 || family == familyIPv6;
    default:
        return false;
    }
}

IFAddr IFAddr::NextIFAddrWithParam(int which) const {
    return IFAddr(record_ ? NextMatching(record_->ifa_next, which) : nullptr);
}

IPAddr IFAddr::NextIPAddrWithParam(int which) const {
    return IPAddr(NextIFAddrWithParam(which), *this, which);
}

IPAddr IFAddr::NextIPAddr() const {
    return NextIPAddrWithParam(whichIPv4or6);
}

LinkAddr IFAddr::NextLinkAddr() const {
    return LinkAddr(record_ ? NextLink(record_->ifa_next) : nullptr);
}

std::string IFAddr::Name() const {
    return record_ && record_->ifa_name ? std::string(record_->ifa_name) : std::string();
}

IPAddr::IPAddr(const IFAddr& record, const IFAddr& preceding, int which)
    : IFAddr(record), preceding_(preceding), which_(which) {
    if (record_ && !RecordMatches(record_, which)) throw NotIPInterface();
}

IPAddr::IPAddr(const ifaddrs_local* record) : IPAddr(IFAddr(record), IFAddr(), whichIPv4or6) {}

IPAddressUnified IPAddr::Address() const {
    if (!record_ || !record_->ifa_addr) throw NoIFAddress();
    return AddressOfSockAddr(record_->ifa_addr);
}

IPAddressUnified IPAddr::Broadcast() const {
    if (!record_ || !(record_->ifa_flags & interfaceFlagBroadcast) || !record_->ifa_dstaddr)
        throw NoIFBroadcast();
    return AddressOfSockAddr(record_->ifa_dstaddr);
}

IPAddressUnified IPAddr::NetMask() const {
    if (!record_ || !record_->ifa_netmask) throw NoIFNetMask();
    return AddressOfSockAddr(record_->ifa_netmask);
}

IPAddressUnified IPAddr::SubnetAddress() const {
    return Address().maskThisAddress(NetMask(), false);
}

bool IPAddr::TryGetAddress(IPAddressUnified& out) const {
    if (!record_ || !record_->ifa_addr) return false;
    out = Address();
    return true;
}

bool IPAddr::TryGetBroadcast(IPAddressUnified& out) const {
    if (!record_ || !(record_->ifa_flags & interfaceFlagBroadcast) || !record_->ifa_dstaddr)
        return false;
    out = Broadcast();
    return true;
}

bool IPAddr::TryGetNetMask(IPAddressUnified& out) const {
    if (!record_ || !record_->ifa_netmask) return false;
    out = NetMask();
    return true;
}

bool IPAddr::TryGetSubnetAddress(IPAddressUnified& out) const {
    if (!record_ || !record_->ifa_addr || !record_->ifa_netmask) return false;
    out = SubnetAddress();
    return true;
}

LinkAddr::LinkAddr(const IFAddr& record) : IFAddr(record) {
    if (record_ && FamilyOfRecord(record_) != familyLink) throw NotIP_FAMILY_LINK();
}

LinkAddr::LinkAddr(const ifaddrs_local* record) : LinkAddr(IFAddr(record)) {}

std::string LinkAddr::MACAddressFormattedString(char separator) const {
    if (!record_->ifa_addr) throw NoIFAddress();
    const std::uint8_t* bytes = nullptr;
    const std::uint32_t length = findMacAddress(record_, &bytes);
    if (length == 0 || IPAddressUnified::isSwatchOfBytesZero(bytes, length)) return {};
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint32_t i = 0; i < length; ++i) {
        if (i > 0) text += separator;
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xf];
    }
    return text;
}

IFAddrList::IFAddrList() : IFAddrList(CurrentInterfaceEntrySource()) {}

IFAddrList::IFAddrList(InterfaceEntrySource& source) {
    if (SimulateGetifaddrs(&head_, source) != 0) throw GetIFAddrFailed();
    CountRecords();
}

IFAddrList::~IFAddrList() {
    FreeList();
}

void IFAddrList::FreeList() noexcept {
    FreeIFAddrs(head_);
    head_ = nullptr;
}

IFAddr IFAddrList::GetFirstIFAddrWithParam(int which) const {
    return IFAddr(NextMatching(head_, which));
}

IPAddr IFAddrList::GetFirstIPAddrWithParam(int which) const {
    return IPAddr(GetFirstIFAddrWithParam(which), IFAddr(), which);
}

IPAddr IFAddrList::GetFirstIPAddr() const {
    return GetFirstIPAddrWithParam(whichIPv4or6);
}

LinkAddr IFAddrList::GetFirstLinkAddr() const {
    return LinkAddr(NextLink(head_));
}

LinkAddr IFAddrList::GetNamedLinkAddr(const std::string& name) const {
    for (LinkAddr link = GetFirstLinkAddr(); link.Exists(); link = link.NextLinkAddr())
        if (link.Name() == name) return link;
    return LinkAddr();
}

bool IFAddrList::SameIPAddresses(const IFAddrList& other) const {
    IPAddr mine = GetFirstIPAddr();
    IPAddr theirs = other.GetFirstIPAddr();
    for (; mine.Exists(); mine = mine.NextIPAddr(), theirs = theirs.NextIPAddr()) {
        if (!theirs.Exists() || !(mine.Address() == theirs.Address())) return false;
    }
    return !theirs.Exists();
}

void IFAddrList::CountRecords() {
    for (const ifaddrs_local* r = head_; r != nullptr; r = r->ifa_next) {
        ++count_;
        const std::uint16_t family = FamilyOfRecord(r);
        if (family == familyIPv4) ++ipv4Count_;
        if (family == familyIPv6) ++ipv6Count_;
        if (family == familyLink) ++linkCount_;
    }
    ipCount_ = ipv4Count_ + ipv6Count_;
}
