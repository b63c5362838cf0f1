// SocketHelpers: the static socket helpers of the system. The capability questions answer from
// theOSSocketCapabilitiesSingleton; the others read the ordering setting, recognise local host
// names, create and close sockets, and keep descriptors within what select can watch.
// MilliSecondSleep blocks the calling thread.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/net/OSSocketCapabilities.h"
#include "foundation/io/net/ResolveHostAddressesOrderingMode.h"

#include <sys/select.h>

#include <cstdint>

class SocketHelpers {
public:
    SocketHelpers() = delete;

    // Probes the host again (before other threads start); returns the probe's result.
    static bool InitializeSocketSupport(int = 0, int = 0,
                                        OSSocketCapabilities::StartupCallback = nullptr,
                                        bool = false);
    static bool IsInitializedProperly();
    static bool IsCombinedIPV6AndIPV4Stack();
    // `type` and `protocol` are accepted for other platforms and not used.
    static bool IsProtocolFamilyAvailable(int family, int type = 0, int protocol = 0);
    static UStringRef<UTF8> GetStartupFailureMessage();

    // "Ipv6ThenIpv4" and "OnlyIpv4", ignoring ASCII case, give their modes; anything else gives
    // IPV4ThenIPV6.
    static ResolveHostAddressesOrderingMode
    GetEnumResolveHostAddressesOrderingModeFromOptionString(const UStringRef<UTF8>& text);

    // The calling thread's errno.
    static int LastSocketError();
    // "localhost".
    static UStringRef<UTF8> LocalHostName();
    // "localhost", "127.0.0.1" or "::1", ignoring ASCII case.
    static bool IsLocalAddress(const UStringRef<UTF8>& text);
    // "localhost" ignoring ASCII case; with `checkSystemName`, also this system's host name.
    static bool isLocalHostName(const UStringRef<UTF8>& text, bool checkSystemName);

    // A new socket of `family`, or -1 (read LastSocketError) when the family is not available
    // or the socket cannot be made. With `dualStack` on a combined stack the socket is IPv6 and
    // also carries IPv4. A positive `timeout` becomes the send and receive time-out, in whole
    // milliseconds. The descriptor is close-on-exec; the caller owns it.
    static int createASocketForMe(int family, TimeInterval timeout, int type, int protocol,
                                  bool dualStack);
    // close(fd), returning its result.
    static int CloseAnySocket(int fd);
    // Lowers the soft limit of open files to 1024 when it is higher, so that every descriptor
    // fits a select set; the hard limit is left alone.
    static void CheckFDSetSize();
    // Adds `fd` to `set` and raises `count` to fd + 1 when it was lower. A descriptor that a
    // select set cannot hold (negative, or FD_SETSIZE and above) is not added: returns false.
    static bool addToFDSet(int fd, fd_set& set, int& count);
};

// Sleeps `milliseconds`: the whole seconds with sleep, the rest with select.
void MilliSecondSleep(std::uint32_t milliseconds);
