// Probing the host's socket capabilities. IPv4 is taken as present; IPv6 counts as present when
// an IPv6 socket opens and at least one interface carries an IPv6 address.
#include "foundation/io/net/OSSocketCapabilities.h"

#include "foundation/io/net/UnixInterfaces.h"
#include "foundation/io/net/UnixSocketDescriptor.h"

#include <sys/socket.h>

#include <optional>

// Finds out which address families the host can use and answers later questions from stored flags.
// A probing constructor runs InitializeSocketSupport, which fills the flags and sets initialized_
// last. The capability queries test that mark first and answer false through FailWithMessage while
// it is unset. The process-wide object is built with probing on, so its flags are filled before a
// caller gets the reference.
OSSocketCapabilities::OSSocketCapabilities(bool probe) {
    if (probe) InitializeSocketSupport();
}

bool OSSocketCapabilities::InitializeSocketSupport(int, int, StartupCallback, bool) {
    ipv4Available_ = true;
    ipv6Available_ = SolarisHaveIPV6Support();
    // Derived from the two flags without a trial connection, so a host whose IPv6 socket opens but
    // whose interfaces carry no IPv6 address reads as not combined.
    combinedStack_ = ipv4Available_ && ipv6Available_;
    initialized_ = true;
    return true;
}

bool OSSocketCapabilities::SolarisHaveIPV6Support() {
    const UnixPlatform::SocketDescriptor probe(socket(AF_INET6, SOCK_DGRAM, 0));
    if (!probe.IsOpen()) return false;
    // The count may be absent as well as zero; either one means no IPv6, even though the socket
    // opened.
    const std::optional<std::uint32_t> count = UnixPlatform::CountInterfaceAddresses(AF_INET6);
    return count && *count != 0;
}

UStringRef<UTF8> OSSocketCapabilities::GetStartupFailureMessage() const {
    if (!initialized_) return U8("Failed to initialize socket system");
    return {};
}

bool OSSocketCapabilities::FailWithMessage(UStringRef<UTF8>) {
    return false;
}

bool OSSocketCapabilities::IsCombinedIPV6AndIPV4Stack() const {
    if (!initialized_) return FailWithMessage(U8("Socket system was not initialized properly!"));
    return combinedStack_;
}

bool OSSocketCapabilities::IsProtocolFamilyAvailable(int family) const {
    if (!initialized_) return FailWithMessage(U8("Socket system was not initialized properly!"));
    if (family == AF_INET) return ipv4Available_;
    if (family == AF_INET6) return ipv6Available_;
    return false;
}

OSSocketCapabilities& theOSSocketCapabilitiesSingleton() {
    static OSSocketCapabilities capabilities(true);
    return capabilities;
}
