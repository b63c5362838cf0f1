// The program's own enumeration of the computer's network interfaces, in the manner of
// getifaddrs: a singly linked list of interface records made from an interface entry source.
// The list holds first one link-level record per physical interface (eth0 for eth0 and its
// logical interface eth0:1; the flags of all its entries ORed), with its hardware address when one
// can be learnt, then one record per address entry of the source, in the source's order, named
// with its logical suffix.
#pragma once

#include "foundation/io/net/InterfaceEntrySource.h"

#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

// <net/if.h> makes ifa_dstaddr a macro for a structure of its own; the records here have a field
// of that name.
#undef ifa_dstaddr

#include <cstdint>

// The interface flags that the rest of the program tests (the system's values).
inline constexpr std::uint64_t interfaceFlagUp = IFF_UP;
inline constexpr std::uint64_t interfaceFlagBroadcast = IFF_BROADCAST;
inline constexpr std::uint64_t interfaceFlagLoopback = IFF_LOOPBACK;
inline constexpr std::uint64_t interfaceFlagPointToPoint = IFF_POINTOPOINT;
inline constexpr std::uint64_t interfaceFlagMulticast = IFF_MULTICAST;
// The families of the records: the system's.
inline constexpr std::uint16_t familyIPv4 = AF_INET;
inline constexpr std::uint16_t familyIPv6 = AF_INET6;
inline constexpr std::uint16_t familyLink = AF_PACKET;

// The data block of a record.
struct ifaddrs_local_data {
    // The NUL-terminated name; byte 15 is always 0.
    char name[16] = {};
    // The hardware address, linkAddressLength bytes of it; length 0 when none is known.
    std::uint8_t linkAddress[8] = {};
    std::uint32_t linkAddressLength = 0;
    // The MTU of an address record; 0 for a link-level record.
    std::uint32_t mtu = 0;
};

// A zero-filled socket-address buffer of 32 bytes, room for any socket address of a record.
union SockAddrBuffer {
    sockaddr generic;
    sockaddr_in ipv4;
    sockaddr_in6 ipv6;
    sockaddr_ll link;
    std::uint8_t bytes[32];
};
static_assert(sizeof(SockAddrBuffer) == 32);

// A new zero-filled socket-address buffer, owned by the caller (freed with FreeSockAddr).
sockaddr* CleanNewSockAddr6ArrayOf1();
void FreeSockAddr(sockaddr* address) noexcept;

// One record of the list. It owns every buffer it points to; the list is freed with FreeIFAddrs.
struct ifaddrs_local {
    ifaddrs_local() = default;
    ~ifaddrs_local();
    ifaddrs_local(const ifaddrs_local&) = delete;
    ifaddrs_local& operator=(const ifaddrs_local&) = delete;

    ifaddrs_local* ifa_next = nullptr;
    // Points into ifa_data's name.
    const char* ifa_name = nullptr;
    // The low 16 bits are the system's interface flags.
    std::uint64_t ifa_flags = 0;
    sockaddr* ifa_addr = nullptr;
    sockaddr* ifa_netmask = nullptr;
    // The broadcast address of a broadcast interface, the peer of a point-to-point one.
    sockaddr* ifa_dstaddr = nullptr;
    ifaddrs_local_data* ifa_data = nullptr;
};

// The enumeration failed; it carries nothing to its catcher.
class InterfaceInfoError : public DebuggableException {};

// Runs the enumeration over the current source (CurrentInterfaceEntrySource) or `source`,
// stores the head of the new list in `*out` and returns 0. Throws InterfaceInfoError when the
// entries or a flags or MTU request cannot be read, and when there is no record at all. A
// hardware address that cannot be learnt leaves the record's link address empty.
int SimulateGetifaddrs(ifaddrs_local** out);
int SimulateGetifaddrs(ifaddrs_local** out, InterfaceEntrySource& source);
// The enumeration itself: the head of the list (null when no record was made) and, in `count`,
// the number of records.
ifaddrs_local* get_ifi_info4(unsigned long& count, InterfaceEntrySource& source);
// Frees every record of the list; a null list does nothing.
void FreeIFAddrs(ifaddrs_local* list) noexcept;
// The record's link address in `*bytes` and its length; 0 (and `*bytes` untouched) for a null
// record or one without a data block.
std::uint32_t findMacAddress(const ifaddrs_local* record, const std::uint8_t** bytes);

// Raises InterfaceInfoError; `error` and `text` say what failed and are not kept.
[[noreturn]] void err_sys(int error, const char* text);

// The source that enumerations read: the host's interfaces unless a test has put another in
// place.
InterfaceEntrySource& CurrentInterfaceEntrySource();

// Puts `source` in place of the current source for the lifetime of the object (tests).
class ScopedInterfaceEntrySource {
public:
    explicit ScopedInterfaceEntrySource(InterfaceEntrySource& source);
    ~ScopedInterfaceEntrySource();
    ScopedInterfaceEntrySource(const ScopedInterfaceEntrySource&) = delete;
    ScopedInterfaceEntrySource& operator=(const ScopedInterfaceEntrySource&) = delete;

private:
    InterfaceEntrySource* previous_;
};
