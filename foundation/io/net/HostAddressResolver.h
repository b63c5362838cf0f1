// HostAddressResolver: turns a host name (or a literal address) and a port into socket addresses,
// one address family at a time in the order of a ResolveHostAddressesOrderingMode. A caller
// calls GetAddressesForIPAddressFamily until it returns 0. Unresolvable names are not errors:
// their families simply contribute nothing. A resolver belongs to one thread; several resolvers
// may work at once.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/net/IPFamilyOrderings.h"
#include "foundation/io/net/OSSocketCapabilities.h"
#include "foundation/io/net/ResolveHostAddressesOrderingMode.h"
#include "foundation/io/net/SizedAutoArray.h"
#include "foundation/io/net/SocketIPAddressList.h"
#include "foundation/text/strings/AutoUString.h"

#include <netdb.h>

#include <cstdint>
#include <memory>

class HostAddressResolver {
public:
    // Nothing is looked up yet. `mapIPv4` asks for IPv4 addresses in IPv4-mapped IPv6 form (only
    // on a combined stack); with it, a named host and the AI_PASSIVE hint resolve IPv6 only.
    // `hintFlags`, `protocol` and `socketType` go to getaddrinfo. `capabilities` says which
    // families the host offers.
    HostAddressResolver(
        const UStringRef<UTF8>& host, std::uint16_t port, ResolveHostAddressesOrderingMode mode,
        bool mapIPv4, int hintFlags, int protocol, int socketType,
        const OSSocketCapabilities& capabilities = theOSSocketCapabilitiesSingleton());
    ~HostAddressResolver();
    HostAddressResolver(const HostAddressResolver&) = delete;
    HostAddressResolver& operator=(const HostAddressResolver&) = delete;

    // Resolves the next family that yields addresses and returns it (AF_INET or AF_INET6), or 0
    // when no family is left. `out` receives the resolver's list, which it keeps owning: valid
    // until the next call or the resolver's end. With `discardPrevious` the list holds only the
    // addresses of the returned family (and `out` is null after a final 0); without it, the list
    // grows across calls.
    int GetAddressesForIPAddressFamily(SocketIPAddressList*& out, bool discardPrevious);

private:
    // Appends the addresses of `family` to the list.
    void AddAddressesOfFamily(int family);
    void AddIPv4Addresses(const char* name);
    void AddIPv6Addresses(const char* name);

    int familyIndex_ = -1;
    IPFamilyOrderings orderings_;
    std::unique_ptr<SocketIPAddressList> list_;
    AutoUString<UTF8> host_;
    std::uint16_t port_;
    ResolveHostAddressesOrderingMode mode_;
    bool map_;
    int hintFlags_;
    int protocol_;
    int socketType_;
};

// Looks `name` (in the local code page) up with the reentrant host lookup. `buffer` is replaced
// by a new one (2048 bytes, grown when the answer needs more) that holds the answer; returns
// &entry, or null when the name cannot be resolved.
hostent* MultiPlatformGetHostByName(const char* name, hostent& entry, SizedAutoArray<char>& buffer);
