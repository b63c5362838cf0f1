// InterfaceAddressList: the network interfaces' addresses, read with getifaddrs when the list is
// made and kept as copies, so the list owns nothing of the system's. Entries are walked by kind:
//
//     for (const InterfaceAddress* a = list.GetFirstIPAddrWithParam(InterfaceAddress::Both); a;
//          a = a->NextIPAddrWithParam(InterfaceAddress::Both))
#pragma once

#include "foundation/io/net/IPAddressUnified.h"
#include "foundation/io/net/InterfaceEntrySource.h"

#include <cstdint>
#include <vector>

class InterfaceAddressList;

class InterfaceAddress {
public:
    // Which addresses a walk visits.
    enum Kind { IPv4 = 0, IPv6 = 1, Both = 2 };
    // The interface flags the list keeps.
    static constexpr std::uint32_t up = 0x1;
    static constexpr std::uint32_t broadcast = 0x2;
    static constexpr std::uint32_t loopback = 0x8;
    static constexpr std::uint32_t pointToPoint = 0x10;

    InterfaceAddress(std::uint32_t flags, const IPAddressUnified& address,
                     const IPAddressUnified* broadcastAddress);

    std::uint32_t Flags() const noexcept { return flags_; }
    bool HasAddress() const noexcept { return hasAddress_; }
    bool HasBroadcast() const noexcept { return hasBroadcast_; }
    const IPAddressUnified& Address() const noexcept { return address_; }
    const IPAddressUnified& Broadcast() const noexcept { return broadcast_; }
    // Whether a walk of `kind` visits this entry.
    bool IsOfKind(int kind) const noexcept;

    // The next entry of `kind` in the list, or null at the end.
    const InterfaceAddress* NextIPAddrWithParam(int kind) const;

private:
    friend class InterfaceAddressList;

    std::uint32_t flags_;
    bool hasAddress_;
    bool hasBroadcast_;
    IPAddressUnified address_;
    IPAddressUnified broadcast_;
    const InterfaceAddressList* list_ = nullptr;
    std::size_t index_ = 0;
};

class InterfaceAddressList {
public:
    // The IPv4 and IPv6 address entries of `source`, in its order, with their interfaces' flags
    // and, for an interface with the broadcast flag, the broadcast address listed with the entry
    // (the peer address instead when the interface is point-to-point). Throws
    // InterfaceEntryError when the entries or a flags request cannot be read.
    static InterfaceAddressList Read(InterfaceEntrySource& source);
    // A list of the given entries, for tests.
    explicit InterfaceAddressList(std::vector<InterfaceAddress> entries);

    InterfaceAddressList(InterfaceAddressList&& other) noexcept;
    InterfaceAddressList& operator=(InterfaceAddressList&& other) noexcept;
    InterfaceAddressList(const InterfaceAddressList&) = delete;
    InterfaceAddressList& operator=(const InterfaceAddressList&) = delete;

    // The first entry of `kind`, or null.
    const InterfaceAddress* GetFirstIPAddrWithParam(int kind) const;
    // Forgets every entry.
    void FreeList() noexcept;

private:
    friend class InterfaceAddress;

    // From `index` on, the first entry of `kind`, or null.
    const InterfaceAddress* Find(std::size_t index, int kind) const;
    // Points every entry back at this list.
    void Adopt() noexcept;

    std::vector<InterfaceAddress> entries_;
};
