// Reading the interface list with getifaddrs; the list is freed by its owner on every path.
#include "foundation/io/net/UnixInterfaces.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <memory>

namespace UnixPlatform {

namespace {

struct InterfaceListFree {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

} // namespace

std::optional<std::uint32_t> CountInterfaceAddresses(int family) {
    ifaddrs* first = nullptr;
    if (getifaddrs(&first) != 0) return std::nullopt;
    const std::unique_ptr<ifaddrs, InterfaceListFree> list(first);
    std::uint32_t count = 0;
    for (const ifaddrs* entry = first; entry; entry = entry->ifa_next)
        if (entry->ifa_addr && entry->ifa_addr->sa_family == family) ++count;
    return count;
}

std::uint32_t InterfaceIndexOfName(const char* name) {
    return if_nametoindex(name);
}

} // namespace UnixPlatform
