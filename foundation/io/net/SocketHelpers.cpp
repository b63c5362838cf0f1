// The static socket helpers. Sockets are created through a descriptor owner, so that no path
// between socket() and handing the descriptor out can leak it.
#include "foundation/io/net/SocketHelpers.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/DataCasts.h"
#include "foundation/io/net/UnixSocketDescriptor.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/transcoding/LocalString.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// The highest soft limit that CheckFDSetSize leaves in place. Descriptors are numbered from 0, so
// under a limit of 1024 the largest new one is 1023.
constexpr rlim_t selectableDescriptors = 1024;

bool EqualIgnoringCase(const UStringRef<UTF8>& text, ConstData other) {
    return Ascii::EqualIgnoringCase(EncodingCast<ConstData>(text), other);
}

// The time-out as whole milliseconds in a timeval.
timeval MillisecondTimeval(TimeInterval timeout) {
    // Anything below a millisecond is dropped: 2345678 microseconds become 2345 ms, then tv_sec 2
    // and tv_usec 345000. Splitting this way keeps tv_usec below one million, as a timeval
    // requires.
    const std::int64_t milliseconds = timeout.Microseconds() / 1000;
    timeval value{};
    value.tv_sec = static_cast<time_t>(milliseconds / 1000);
    value.tv_usec = static_cast<suseconds_t>(milliseconds % 1000 * 1000);
    return value;
}

} // namespace

bool SocketHelpers::InitializeSocketSupport(int a, int b,
                                            OSSocketCapabilities::StartupCallback callback,
                                            bool flag) {
    // On the very first use the singleton already probes in its constructor, and this call then
    // probes again. The flags are plain members written without a lock, hence the need to run
    // before other threads ask.
    return theOSSocketCapabilitiesSingleton().InitializeSocketSupport(a, b, callback, flag);
}

bool SocketHelpers::IsInitializedProperly() {
    return theOSSocketCapabilitiesSingleton().IsInitialized();
}

bool SocketHelpers::IsCombinedIPV6AndIPV4Stack() {
    return theOSSocketCapabilitiesSingleton().IsCombinedIPV6AndIPV4Stack();
}

bool SocketHelpers::IsProtocolFamilyAvailable(int family, int, int) {
    return theOSSocketCapabilitiesSingleton().IsProtocolFamilyAvailable(family);
}

UStringRef<UTF8> SocketHelpers::GetStartupFailureMessage() {
    return theOSSocketCapabilitiesSingleton().GetStartupFailureMessage();
}

ResolveHostAddressesOrderingMode
SocketHelpers::GetEnumResolveHostAddressesOrderingModeFromOptionString(
    const UStringRef<UTF8>& text) {
    // Only two texts are compared, so an empty or misspelt setting, and also "OnlyIpv6", ends at
    // the default mode.
    if (EqualIgnoringCase(text, "Ipv6ThenIpv4"))
        return ResolveHostAddressesOrderingMode::IPV6ThenIPV4;
    if (EqualIgnoringCase(text, "OnlyIpv4")) return ResolveHostAddressesOrderingMode::OnlyIPV4;
    return ResolveHostAddressesOrderingMode::IPV4ThenIPV6;
}

int SocketHelpers::LastSocketError() {
    // Meaningful only straight after the call that failed, since a later library call on the same
    // thread may overwrite errno.
    return errno;
}

UStringRef<UTF8> SocketHelpers::LocalHostName() {
    return U8("localhost");
}

bool SocketHelpers::IsLocalAddress(const UStringRef<UTF8>& text) {
    return EqualIgnoringCase(text, "localhost") || EqualIgnoringCase(text, "127.0.0.1") ||
           EqualIgnoringCase(text, "::1");
}

bool SocketHelpers::isLocalHostName(const UStringRef<UTF8>& text, bool checkSystemName) {
    if (EqualIgnoringCase(text, "localhost")) return true;
    if (!checkSystemName) return false;
    char name[512] = {};
    // Passing one byte less than the buffer keeps the zeroed last byte as terminator, even where a
    // name that is cut short comes back without one.
    if (gethostname(name, sizeof name - 1) != 0) return false;
    try {
        const AutoUString<UTF8> systemName = Convert<AutoUString<UTF8>>(std::string(name));
        return EqualIgnoringCase(text, EncodingCast<ConstData>(systemName.Ref()));
    } catch (const DebuggableException&) {
        return false; // a name that is not valid local text cannot match
    }
}

int SocketHelpers::createASocketForMe(int family, TimeInterval timeout, int type, int protocol,
                                      bool dualStack) {
    if (!IsProtocolFamilyAvailable(family)) return -1;
    // Decides the real family of the socket: a request for AF_INET with dualStack on a combined
    // stack yields an AF_INET6 socket, so the address used with it must then be in IPv4-mapped
    // form.
    const bool bothFamilies = dualStack && IsCombinedIPV6AndIPV4Stack();
    // Close-on-exec from the start: no child started meanwhile by another thread inherits it.
    UnixPlatform::SocketDescriptor descriptor(
        socket(bothFamilies ? AF_INET6 : family, type | SOCK_CLOEXEC, protocol));
    if (!descriptor.IsOpen()) return -1;
    // A zero or negative time-out sets neither option, which leaves the socket with the system's
    // default of waiting without limit.
    if (timeout > TimeInterval::Zero()) {
        const timeval limit = MillisecondTimeval(timeout);
        setsockopt(descriptor.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        setsockopt(descriptor.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    // The default of IPV6_V6ONLY depends on the system's settings, so it is cleared explicitly.
    // This has to happen before the socket is bound, which holds here because the descriptor has
    // not been handed out yet.
    if (bothFamilies) {
        const int off = 0;
        setsockopt(descriptor.Get(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
    // Gives up ownership, so that the local owner does not close the descriptor the caller
    // receives.
    return descriptor.Release();
}

int SocketHelpers::CloseAnySocket(int fd) {
    return close(fd);
}

void SocketHelpers::CheckFDSetSize() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    // A limit already at or below 1024 stays as it is, so this never raises it. The structure read
    // above is written back with only rlim_cur changed, which preserves the hard limit.
    if (limit.rlim_cur <= selectableDescriptors) return;
    limit.rlim_cur = selectableDescriptors;
    setrlimit(RLIMIT_NOFILE, &limit);
}

bool SocketHelpers::addToFDSet(int fd, fd_set& set, int& count) {
    // FD_SET does no range check of its own; a descriptor outside the range would write beyond the
    // set.
    if (fd < 0 || fd >= FD_SETSIZE) return false;
    FD_SET(fd, &set);
    // Keeps `count` usable as the first argument of select, the highest descriptor plus one:
    // starting from 0, adding 5 and then 3 leaves it at 6.
    if (count < fd + 1) count = fd + 1;
    return true;
}

void MilliSecondSleep(std::uint32_t milliseconds) {
    // For 2500 ms, sleep takes 2 seconds and select waits the remaining 500000 microseconds. The
    // remainder is at most 999000, so it fits tv_usec.
    sleep(milliseconds / 1000);
    timeval rest{};
    rest.tv_usec = static_cast<suseconds_t>(milliseconds % 1000 * 1000);
    select(0, nullptr, nullptr, nullptr, &rest);
}
