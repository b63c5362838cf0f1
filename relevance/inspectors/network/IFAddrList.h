// IFAddrList owns one interface record list of the enumeration and offers typed walks over it:
// IFAddr (any record), IPAddr (an IPv4 or IPv6 record, with the record before it in its walk)
// and LinkAddr (a link-level record). The references are valid while the list lives; a list is
// never changed after it is made, so several threads may walk it at once.
//
//     for (IPAddr a = list.GetFirstIPAddrWithParam(whichIPv4); a.Exists(); a =
//     a.NextIPAddrWithParam(whichIPv4))
#pragma once

#include "foundation/io/net/IPAddressUnified.h"
#include "relevance/inspectors/network/InterfaceEnumeration.h"

#include <cstdint>
#include <string>

// Which records a walk visits: IPv4, IPv6 or both. Any other value matches no record.
enum enumWhichIteratedInterfaces : int { whichIPv4 = 0, whichIPv6 = 1, whichIPv4or6 = 2 };

// The exceptions of the list and its walks; none carries anything.
class GetIFAddrFailed {};
class NotIPInterface {};
class NotIP_FAMILY_LINK {};
class NoIFAddress {};
class NoIFNetMask {};
class NoIFBroadcast {};

class IPAddr;
class LinkAddr;

// The family of a record's address; 0 without one.
std::uint16_t FamilyOfRecord(const ifaddrs_local* record);
// Whether the record is one that a walk of `which` visits.
bool RecordMatches(const ifaddrs_local* record, int which);

// A reference to one record of a list, or null.
class IFAddr {
public:
    IFAddr() = default;
    explicit IFAddr(const ifaddrs_local* record) : record_(record) {}

    // The first record after this one whose family matches `which`; null when there is none.
    IFAddr NextIFAddrWithParam(int which) const;
    // The same record as an IPAddr that follows this one in a walk of `which`.
    IPAddr NextIPAddrWithParam(int which) const;
    IPAddr NextIPAddr() const;
    // The first link-level record after this one.
    LinkAddr NextLinkAddr() const;

    std::string Name() const;
    bool Exists() const { return record_ != nullptr; }
    const ifaddrs_local* Record() const { return record_; }
    std::uint16_t Family() const { return FamilyOfRecord(record_); }
    std::uint64_t Flags() const { return record_ ? record_->ifa_flags : 0; }

protected:
    const ifaddrs_local* record_ = nullptr;
};

// An IP record of a walk, with the record before it in that walk.
class IPAddr : public IFAddr {
public:
    IPAddr() = default;
    // Throws NotIPInterface when `record` exists and does not match `which`.
    IPAddr(const IFAddr& record, const IFAddr& preceding, int which);
    // With no preceding record, in a walk of both families.
    explicit IPAddr(const ifaddrs_local* record);

    IFAddr PrevAddr() const { return preceding_; }
    int Which() const { return which_; }

    // Throws NoIFAddress.
    IPAddressUnified Address() const;
    // The destination address when the flags have the broadcast bit and there is one; else
    // throws NoIFBroadcast.
    IPAddressUnified Broadcast() const;
    // Throws NoIFNetMask.
    IPAddressUnified NetMask() const;
    // The address masked with the subnet mask; throws as those two do.
    IPAddressUnified SubnetAddress() const;
    // The same values without throwing: false, `out` unchanged, when there is none.
    bool TryGetAddress(IPAddressUnified& out) const;
    bool TryGetBroadcast(IPAddressUnified& out) const;
    bool TryGetNetMask(IPAddressUnified& out) const;
    bool TryGetSubnetAddress(IPAddressUnified& out) const;

private:
    IFAddr preceding_;
    int which_ = whichIPv4or6;
};

// A link-level record.
class LinkAddr : public IFAddr {
public:
    LinkAddr() = default;
    // Both throw NotIP_FAMILY_LINK when the record exists and is not link level.
    explicit LinkAddr(const IFAddr& record);
    explicit LinkAddr(const ifaddrs_local* record);

    // The hardware address as lower-case hexadecimal pairs joined by `separator`; empty when it
    // is empty or all zero. Throws NoIFAddress when the record has no address. The LinkAddr
    // must refer to a record.
    std::string MACAddressFormattedString(char separator) const;
};

class IFAddrList {
public:
    // Enumerates the interfaces of the current source (CurrentInterfaceEntrySource) or of
    // `source`. Throws InterfaceInfoError as the enumeration does.
    IFAddrList();
    explicit IFAddrList(InterfaceEntrySource& source);
    ~IFAddrList();
    IFAddrList(const IFAddrList&) = delete;
    IFAddrList& operator=(const IFAddrList&) = delete;

    // Frees the records; the list is empty afterwards.
    void FreeList() noexcept;

    IFAddr GetFirstIFAddrWithParam(int which) const;
    IPAddr GetFirstIPAddrWithParam(int which) const;
    IPAddr GetFirstIPAddr() const;
    LinkAddr GetFirstLinkAddr() const;
    // The first link-level record named exactly `name`; null when there is none.
    LinkAddr GetNamedLinkAddr(const std::string& name) const;
    // Whether the IP records of both lists have equal addresses, side by side in list order.
    bool SameIPAddresses(const IFAddrList& other) const;

    std::uint32_t Count() const { return count_; }
    std::uint32_t IPCount() const { return ipCount_; }
    std::uint32_t IPv4Count() const { return ipv4Count_; }
    std::uint32_t IPv6Count() const { return ipv6Count_; }
    std::uint32_t LinkCount() const { return linkCount_; }
    const ifaddrs_local* Head() const { return head_; }

private:
    void CountRecords();

    ifaddrs_local* head_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t ipCount_ = 0;
    std::uint32_t ipv4Count_ = 0;
    std::uint32_t ipv6Count_ = 0;
    std::uint32_t linkCount_ = 0;
};
