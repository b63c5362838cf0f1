// Resolving a host one address family at a time. IPv4 takes dotted addresses directly and asks
// the reentrant host lookup otherwise; IPv6 takes literal addresses (IPv4 ones in IPv6 form)
// directly and asks getaddrinfo otherwise. An empty host is the local end: the loopback address,
// or the unspecified address for a passive (listening) resolution.
#include "foundation/io/net/HostAddressResolver.h"

#include "foundation/io/net/IPAddressText.h"
#include "foundation/io/net/UnixHostByName.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/transcoding/LocalString.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstring>
#include <new>

namespace {

constexpr std::size_t firstLookupBufferSize = 2048;
// Doubling from 2048 reaches this size at the sixth try, after which the lookup gives up.
constexpr std::size_t largestLookupBufferSize = 65536;

// Lets a unique_ptr own a getaddrinfo result; one call on the head frees the whole chain.
struct AddressInfoFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// The IPv6 form under which a literal IPv4 host is resolved in the IPv6 family.
IPAddressUnified AsIPv6(IPAddressUnified address) {
    if (address.isIPV6()) return address;
    if (address.isAnyAddress()) return IPAddressUnified(true, true);
    if (address == IPAddressUnified(127, 0, 0, 1)) return IPAddressUnified(0, 0, 0, 0, 0, 0, 0, 1);
    address.mapIPV4IntoIPV6();
    return address;
}

} // namespace

HostAddressResolver::HostAddressResolver(const UStringRef<UTF8>& host, std::uint16_t port,
                                         ResolveHostAddressesOrderingMode mode, bool mapIPv4,
                                         int hintFlags, int protocol, int socketType,
                                         const OSSocketCapabilities& capabilities)
    : host_(MakeUString(host)), port_(port), mode_(mode),
      map_(mapIPv4 && capabilities.IsCombinedIPV6AndIPV4Stack()), hintFlags_(hintFlags),
      protocol_(protocol), socketType_(socketType) {
    // This must come before the orderings are determined, since they are built from the mode. An
    // empty host keeps the requested mode, as does a stack that is not combined, where map_ is
    // already false.
    if (map_ && !host_.IsEmpty() && (hintFlags_ & AI_PASSIVE))
        mode_ = ResolveHostAddressesOrderingMode::OnlyIPV6;
    orderings_.determineIPFamilyOrderings(mode_, capabilities);
}

HostAddressResolver::~HostAddressResolver() = default;

// The family index survives between calls, so each call goes on after the family tried last.
// Families that add nothing are passed over within the same call.
int HostAddressResolver::GetAddressesForIPAddressFamily(SocketIPAddressList*& out,
                                                        bool discardPrevious) {
    // Frees the list handed out by the previous call, so the caller's old pointer is dead from
    // here on, even if this call returns 0.
    if (discardPrevious) list_.reset();
    // Set before the loop so that a final 0 still hands over the addresses kept from earlier
    // calls, or null if there is no list.
    out = list_.get();
    while (familyIndex_ + 1 < static_cast<int>(orderings_.Count())) {
        const int family = orderings_.Family(static_cast<std::uint32_t>(++familyIndex_));
        if (family != AF_INET && family != AF_INET6) return 0;
        if (!list_) list_ = std::make_unique<SocketIPAddressList>();
        out = list_.get();
        // An absolute count would not do when addresses are kept: with 3 from an earlier family
        // and none added now, 3 > 3 is false and the loop goes on.
        const std::uint32_t before = list_->Count();
        AddAddressesOfFamily(family);
        // Only a family that added addresses is reported, also when earlier ones are kept.
        if (list_->Count() > before) return family;
        // Drops the empty list, so that a final 0 leaves null and not a pointer to a list without
        // addresses.
        if (discardPrevious) {
            list_.reset();
            out = nullptr;
        }
    }
    return 0;
}

void HostAddressResolver::AddAddressesOfFamily(int family) {
    const bool ipv6 = family == AF_INET6;
    if (host_.IsEmpty()) {
        const bool passive = (hintFlags_ & AI_PASSIVE) != 0;
        const IPAddressUnified local = passive
                                           ? IPAddressUnified(ipv6, true)
                                           : IPAddressUnified::LocalLoopbackPreferredFamily(
                                                 ipv6 ? ResolveHostAddressesOrderingMode::OnlyIPV6
                                                      : ResolveHostAddressesOrderingMode::OnlyIPV4);
        list_->AddNew(local, port_, map_);
        return;
    }
    // The system lookups need null-terminated text in the local code page. This copy has to live
    // until the helper returns, as the helper gets only a pointer into it.
    const AutoNullTerminated<Local8Bit> name = MakeLocalString(host_);
    if (ipv6)
        AddIPv6Addresses(name.begin());
    else
        AddIPv4Addresses(name.begin());
}

void HostAddressResolver::AddIPv4Addresses(const char* name) {
    const in_addr_t dotted = inet_addr(name);
    if (dotted != INADDR_NONE) {
        std::uint8_t octets[4];
        std::memcpy(octets, &dotted, sizeof octets);
        list_->AddNew(IPAddressUnified(octets[0], octets[1], octets[2], octets[3]), port_, map_);
        return;
    }
    hostent entry{};
    // The entry's pointers, the address list among them, lead into this buffer, so it must outlive
    // the loop below.
    SizedAutoArray<char> buffer;
    const hostent* found = MultiPlatformGetHostByName(name, entry, buffer);
    // The length check is what allows copying exactly 4 bytes from each address.
    if (!found || found->h_addrtype != AF_INET || found->h_length != 4) return;
    for (char** address = found->h_addr_list; address && *address; ++address) {
        std::uint8_t octets[4];
        std::memcpy(octets, *address, sizeof octets);
        list_->AddNew(IPAddressUnified(octets[0], octets[1], octets[2], octets[3]), port_, map_);
    }
}

void HostAddressResolver::AddIPv6Addresses(const char* name) {
    // The literal is read from the stored UTF-8 host; the local-code-page name serves only
    // getaddrinfo.
    const IPAddressUnified literal = TryUTextToIPAddress(host_.Ref());
    if (literal.IsValid()) {
        // Mapping is off here because AsIPv6 has already put the address in IPv6 form.
        list_->AddNew(AsIPv6(literal), port_, false);
        return;
    }
    addrinfo hints{};
    hints.ai_flags = hintFlags_;
    hints.ai_family = AF_INET6;
    hints.ai_socktype = socketType_;
    hints.ai_protocol = protocol_;
    // getaddrinfo takes the port as text. The largest, 65535, has five digits and fits easily.
    const USAsciiStringOfCapacity<10> service = MakeAsciiDecimalNumeral(port_);
    addrinfo* first = nullptr;
    if (getaddrinfo(name, service.CString(), &hints, &first) != 0) return;
    // Takes ownership only after success, and frees the results on every way out, including an
    // exception other than bad_alloc from the loop.
    const std::unique_ptr<addrinfo, AddressInfoFree> results(first);
    for (const addrinfo* entry = first; entry; entry = entry->ai_next) {
        try {
            list_->AddNew(*entry, port_, map_);
        } catch (const std::bad_alloc&) {
            // Out of memory for this entry: skip it and keep the others.
        }
    }
}

hostent* MultiPlatformGetHostByName(const char* name, hostent& entry,
                                    SizedAutoArray<char>& buffer) {
    for (std::size_t size = firstLookupBufferSize; size <= largestLookupBufferSize; size *= 2) {
        buffer = CreateArray<char>(size);
        // Cleared for each try, because a failed one may have left pointers into the buffer that
        // was just replaced.
        entry = hostent{};
        switch (UnixPlatform::GetHostByNameReentrant(name, entry, buffer.begin(), buffer.Size())) {
        case UnixPlatform::HostLookupResult::Found:
            return &entry;
        case UnixPlatform::HostLookupResult::NotFound:
            return nullptr;
        case UnixPlatform::HostLookupResult::BufferTooSmall:
            // Leaves only the switch; the loop then tries again with twice the size.
            break;
        }
    }
    // An answer too large even for the last buffer is reported like a name that was not found.
    return nullptr;
}
