// Copying getifaddrs' list into IFAddr entries; the system's list is freed on every way out.
#include "foundation/io/platformhelpers/UnixInterfaceAddresses.h"

#include "foundation/io/net/UnifiedSockAddr.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace UnixPlatform {

namespace {

struct FreeInterfaceAddresses {
    void operator()(ifaddrs* list) const { ::freeifaddrs(list); }
};

bool IsIP(const sockaddr* address) {
    return address && (address->sa_family == AF_INET || address->sa_family == AF_INET6);
}

IPAddressUnified AddressOf(const sockaddr* address) {
    UnifiedSockAddr copy{};
    std::memcpy(&copy, address,
                address->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
    return IPAddressUnified(copy);
}

std::uint32_t FlagsOf(unsigned int systemFlags) {
    std::uint32_t flags = 0;
    if (systemFlags & IFF_UP) flags |= IFAddr::up;
    if (systemFlags & IFF_BROADCAST) flags |= IFAddr::broadcast;
    if (systemFlags & IFF_LOOPBACK) flags |= IFAddr::loopback;
    return flags;
}

} // namespace

std::vector<IFAddr> ReadInterfaceAddresses() {
    ifaddrs* raw = nullptr;
    if (::getifaddrs(&raw) != 0) throw InterfaceListError(errno);
    const std::unique_ptr<ifaddrs, FreeInterfaceAddresses> list(raw);
    std::vector<IFAddr> entries;
    for (const ifaddrs* a = list.get(); a; a = a->ifa_next) {
        if (!IsIP(a->ifa_addr)) continue;
        const bool hasBroadcast = (a->ifa_flags & IFF_BROADCAST) && IsIP(a->ifa_broadaddr) &&
                                  a->ifa_broadaddr->sa_family == a->ifa_addr->sa_family;
        const IPAddressUnified broadcast =
            hasBroadcast ? AddressOf(a->ifa_broadaddr) : IPAddressUnified();
        entries.emplace_back(FlagsOf(a->ifa_flags), AddressOf(a->ifa_addr),
                             hasBroadcast ? &broadcast : nullptr);
    }
    return entries;
}

} // namespace UnixPlatform
