// IFAddrList: the network interfaces' addresses, read with getifaddrs when the list is made and
// kept as copies, so the list owns nothing of the system's. Entries are walked by kind:
//
//     for (const IFAddr* a = list.GetFirstIPAddrWithParam(IFAddr::Both); a;
//          a = a->NextIPAddrWithParam(IFAddr::Both))
#pragma once

#include "foundation/io/net/IPAddressUnified.h"

#include <cstdint>
#include <vector>

class IFAddrList;

class IFAddr {
public:
    // Which addresses a walk visits.
    enum Kind { IPv4 = 0, IPv6 = 1, Both = 2 };
    // The interface flags the list keeps.
    static constexpr std::uint32_t up = 0x1;
    static constexpr std::uint32_t broadcast = 0x2;
    static constexpr std::uint32_t loopback = 0x8;

    IFAddr(std::uint32_t flags, const IPAddressUnified& address,
           const IPAddressUnified* broadcastAddress);

    std::uint32_t Flags() const noexcept { return flags_; }
    bool HasAddress() const noexcept { return hasAddress_; }
    bool HasBroadcast() const noexcept { return hasBroadcast_; }
    const IPAddressUnified& Address() const noexcept { return address_; }
    const IPAddressUnified& Broadcast() const noexcept { return broadcast_; }
    // Whether a walk of `kind` visits this entry.
    bool IsOfKind(int kind) const noexcept;

    // The next entry of `kind` in the list, or null at the end.
    const IFAddr* NextIPAddrWithParam(int kind) const;

private:
    friend class IFAddrList;

    std::uint32_t flags_;
    bool hasAddress_;
    bool hasBroadcast_;
    IPAddressUnified address_;
    IPAddressUnified broadcast_;
    const IFAddrList* list_ = nullptr;
    std::size_t index_ = 0;
};

class IFAddrList {
public:
    // The system's interfaces (getifaddrs), their IPv4 and IPv6 addresses in the system's order.
    // Throws UnixPlatform::InterfaceListError when the list cannot be read.
    static IFAddrList System();
    // A list of the given entries, for tests.
    explicit IFAddrList(std::vector<IFAddr> entries);

    IFAddrList(IFAddrList&& other) noexcept;
    IFAddrList& operator=(IFAddrList&& other) noexcept;
    IFAddrList(const IFAddrList&) = delete;
    IFAddrList& operator=(const IFAddrList&) = delete;

    // The first entry of `kind`, or null.
    const IFAddr* GetFirstIPAddrWithParam(int kind) const;
    // Forgets every entry.
    void FreeList() noexcept;

private:
    friend class IFAddr;

    // From `index` on, the first entry of `kind`, or null.
    const IFAddr* Find(std::size_t index, int kind) const;
    // Points every entry back at this list.
    void Adopt() noexcept;

    std::vector<IFAddr> entries_;
};
