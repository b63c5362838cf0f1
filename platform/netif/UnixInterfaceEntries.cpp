// Reading the host's interfaces: getifaddrs copied into entries (its list freed on every way
// out), and each request made on the thread's held socket or else on a socket of its own that is
// closed on every way out.
#include "platform/netif/UnixInterfaceEntries.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace UnixPlatform {

namespace {

// The requests that stand in for the target system's: 40-byte ifreq, 68-byte arpreq.
static_assert(SIOCGIFFLAGS == 0x8913 && SIOCGIFMTU == 0x8921 && SIOCGIFHWADDR == 0x8927 &&
              SIOCGARP == 0x8954);
static_assert(sizeof(ifreq) == 40 && sizeof(arpreq) == 68);

constexpr std::size_t longestName = IFNAMSIZ - 1;
constexpr std::size_t longestLinkAddress = 8;
constexpr std::size_t hardwareAddressSize = 6;

struct FreeInterfaceList {
    void operator()(ifaddrs* list) const { ::freeifaddrs(list); }
};

// A new IPv4 datagram socket for requests; throws InterfaceEntryError when none can be made.
int NewRequestSocket() {
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) throw InterfaceEntryError(errno);
    return descriptor;
}

// An IPv4 datagram socket, closed when it goes out of scope.
class RequestSocket {
public:
    RequestSocket() : descriptor_(NewRequestSocket()) {}
    ~RequestSocket() { ::close(descriptor_); }
    RequestSocket(const RequestSocket&) = delete;
    RequestSocket& operator=(const RequestSocket&) = delete;

    // Issues `request` with `argument`; throws InterfaceEntryError when it fails.
    void Request(unsigned long request, void* argument) const {
        if (::ioctl(descriptor_, request, argument) == -1) throw InterfaceEntryError(errno);
    }

private:
    int descriptor_;
};

// The thread's holds of a shared request socket: how many live, and the socket once a request
// made it (-1 before).
struct HeldRequests {
    int holds = 0;
    int descriptor = -1;
};
thread_local HeldRequests tHeld;

// Issues `request` with `argument` on the held socket, or on one of its own without a hold;
// throws InterfaceEntryError when it fails.
void Request(unsigned long request, void* argument) {
    if (tHeld.holds == 0) {
        RequestSocket().Request(request, argument);
        return;
    }
    if (tHeld.descriptor < 0) tHeld.descriptor = NewRequestSocket();
    if (::ioctl(tHeld.descriptor, request, argument) == -1) throw InterfaceEntryError(errno);
}

// An interface request for `name`; a name too long for the request fails as an unknown one.
ifreq RequestFor(const std::string& name, unsigned long request) {
    if (name.size() > longestName) throw InterfaceEntryError(ENODEV);
    ifreq r{};
    std::memcpy(r.ifr_name, name.data(), name.size());
    Request(request, &r);
    return r;
}

std::optional<UnifiedSockAddr> CopyOf(const sockaddr* address) {
    if (address == nullptr) return std::nullopt;
    UnifiedSockAddr copy{};
    if (address->sa_family == AF_INET)
        std::memcpy(&copy.ipv4, address, sizeof copy.ipv4);
    else if (address->sa_family == AF_INET6)
        std::memcpy(&copy.ipv6, address, sizeof copy.ipv6);
    else
        return std::nullopt;
    return copy;
}

InterfaceEntry EntryOf(const ifaddrs& a) {
    InterfaceEntry entry;
    entry.name.assign(a.ifa_name, strnlen(a.ifa_name, longestName));
    entry.family = a.ifa_addr->sa_family;
    if (entry.family == AF_PACKET) {
        const auto* link = reinterpret_cast<const sockaddr_ll*>(a.ifa_addr);
        const std::size_t length = std::min<std::size_t>(link->sll_halen, longestLinkAddress);
        entry.linkAddress.assign(link->sll_addr, link->sll_addr + length);
        return entry;
    }
    if (entry.family != AF_INET && entry.family != AF_INET6) return entry;
    entry.address = *CopyOf(a.ifa_addr);
    entry.netmask = CopyOf(a.ifa_netmask);
    // getifaddrs keeps the broadcast and the peer address in one place, told apart by the flags.
    if (a.ifa_flags & IFF_BROADCAST) entry.broadcast = CopyOf(a.ifa_broadaddr);
    if (a.ifa_flags & IFF_POINTOPOINT) entry.peer = CopyOf(a.ifa_dstaddr);
    return entry;
}

} // namespace

std::vector<InterfaceEntry> UnixInterfaceEntries::Entries() {
    ifaddrs* raw = nullptr;
    if (::getifaddrs(&raw) != 0) throw InterfaceEntryError(errno);
    const std::unique_ptr<ifaddrs, FreeInterfaceList> list(raw);
    std::vector<InterfaceEntry> entries;
    for (const ifaddrs* a = list.get(); a; a = a->ifa_next) {
        if (a->ifa_addr != nullptr && a->ifa_name != nullptr) entries.push_back(EntryOf(*a));
    }
    return entries;
}

std::uint16_t UnixInterfaceEntries::Flags(const std::string& name) {
    return static_cast<std::uint16_t>(RequestFor(name, SIOCGIFFLAGS).ifr_flags);
}

std::uint32_t UnixInterfaceEntries::MTU(const std::string& name) {
    return static_cast<std::uint32_t>(RequestFor(name, SIOCGIFMTU).ifr_mtu);
}

std::vector<std::uint8_t> UnixInterfaceEntries::HardwareAddress(const std::string& name) {
    const ifreq r = RequestFor(name, SIOCGIFHWADDR);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(r.ifr_hwaddr.sa_data);
    return std::vector<std::uint8_t>(bytes, bytes + hardwareAddressSize);
}

std::vector<std::uint8_t>
UnixInterfaceEntries::ResolvedHardwareAddress(const UnifiedSockAddr& address) {
    if (address.generic.sa_family != AF_INET) throw InterfaceEntryError(EAFNOSUPPORT);
    arpreq r{};
    std::memcpy(&r.arp_pa, &address.ipv4, sizeof address.ipv4);
    Request(SIOCGARP, &r);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(r.arp_ha.sa_data);
    return std::vector<std::uint8_t>(bytes, bytes + hardwareAddressSize);
}

InterfaceRequestHold::InterfaceRequestHold() noexcept {
    ++tHeld.holds;
}

InterfaceRequestHold::~InterfaceRequestHold() {
    if (--tHeld.holds > 0 || tHeld.descriptor < 0) return;
    ::close(tHeld.descriptor);
    tHeld.descriptor = -1;
}

InterfaceEntrySource& SystemInterfaceEntries() {
    static UnixInterfaceEntries source;
    return source;
}

} // namespace UnixPlatform
