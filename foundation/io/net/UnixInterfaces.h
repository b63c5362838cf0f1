// The host's network interfaces as the socket layer needs them: how many addresses of a family
// they carry (read with getifaddrs), and the index of an interface given by name, which is how
// IPv6 zones are written here ("fe80::1%eth0").
#pragma once

#include <cstdint>
#include <optional>

namespace UnixPlatform {

// The number of interface addresses of `family` (AF_INET, AF_INET6); none when the interface
// list cannot be read.
std::optional<std::uint32_t> CountInterfaceAddresses(int family);

// The index of the interface named `name` (NUL-terminated); 0 when there is no such interface.
std::uint32_t InterfaceIndexOfName(const char* name);

} // namespace UnixPlatform
