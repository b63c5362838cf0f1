// UnixPlatform's virtualization library: the domain's capabilities and roles, the chassis serial
// number and the domain's UUID, with the same results and errno values as the target system's
// calls. Capabilities and roles come from "etc/v12n/capabilities" and "etc/v12n/roles" below the
// platform root when present (a number, decimal or 0x-hexadecimal; a roles file reading "-1 <n>"
// makes the roles call fail with errno n). Without them a machine whose "proc/cpuinfo" has the
// flag "hypervisor" is supported and enabled without logical domains (0x3), any other 0. The
// serial and the UUID are "chassis_serial" and "product_uuid" of "sys/class/dmi/id" (absent:
// ENOENT).
#pragma once

#include <cstddef>
#include <cstdint>

namespace UnixPlatform {

inline constexpr int v12nCapSupported = 0x1;
inline constexpr int v12nCapEnabled = 0x2;
inline constexpr int v12nCapLogicalDomains = 0x4;
inline constexpr int v12nRoleControl = 0x1;

int V12nCapabilities();
// The roles, or -1 with errno set.
int V12nDomainRoles();
// Copies the serial number with its terminating NUL into `buffer` (at most `size` bytes, cut to
// fit) and returns the number of bytes it needs, NUL included; -1 with errno set.
long V12nChassisSerial(char* buffer, std::size_t size);
// The domain's UUID in its 16 bytes; 0, or -1 with errno set (EINVAL for a text that is not a
// UUID).
int V12nDomainUuid(std::uint8_t (&id)[16]);

} // namespace UnixPlatform
