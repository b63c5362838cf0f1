// UnixPlatform::ReadInterfaceAddresses: the host's interface addresses as getifaddrs reports
// them, copied into IFAddr entries.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/platformhelpers/IFAddrList.h"

#include <vector>

namespace UnixPlatform {

// getifaddrs failed; carries its error number.
class InterfaceListError : public DebuggableException {
public:
    explicit InterfaceListError(int code) noexcept : code_(code) {}
    int Code() const noexcept { return code_; }

private:
    int code_;
};

// Every IPv4 and IPv6 address of every interface, in the system's order, with the interface's
// up, broadcast and loopback flags and, where the interface has one, its broadcast address.
// Throws InterfaceListError.
std::vector<IFAddr> ReadInterfaceAddresses();

} // namespace UnixPlatform
