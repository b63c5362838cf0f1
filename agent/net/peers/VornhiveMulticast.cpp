// The peer cache on the network: the interface its multicasts use, the membership of the
// listener sockets in the multicast groups (with the excluded subnets), and the agent's own
// transport that sends each datagram from a socket of its own.
#include "agent/net/peers/VornhiveDownloadCache.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/net/IPAddressText.h"
#include "foundation/io/net/UnifiedSockAddr.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The joins and the sends both take the groups from these two constants, so listeners and senders
// stay on the same group. Both are of link-local scope: routers do not forward them, which keeps
// the search on the subnet.
constexpr const char* ipv4Group = "224.0.0.75";
constexpr const char* ipv6Group = "ff02::75";

// A socket closed when it goes.
class Socket {
public:
    // A failed open leaves -1 in fd_, which the users test before sending and the destructor
    // skips.
    Socket(int family, int type) : fd_(::socket(family, type, 0)) {}
    ~Socket() {
        if (fd_ != -1) ::close(fd_);
    }
    // A copy would close the same descriptor twice, the second time perhaps one that another
    // thread has since opened.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

std::string Text(const IPAddressUnified& address) {
    return MakeString(
        IPAddressToText(address, false, enumIPAddressToTextFormat::Compressed, 0, false));
}

std::string ErrorText(int error) {
    return std::to_string(error) + " (" + std::strerror(error) + ")";
}

// The family decides how many bytes are copied, so a sockaddr_in is not read past its end. Any
// family but AF_INET6 is read as IPv4, which is why the callers filter interface addresses by
// family first. Null gives a default address.
IPAddressUnified AddressOf(const sockaddr* address) {
    if (address == nullptr) return {};
    UnifiedSockAddr unified{};
    std::memcpy(&unified, address,
                address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in));
    return IPAddressUnified(unified);
}

// The prefix length of a net mask: its leading one bits.
int PrefixLength(const IPAddressUnified& mask) {
    // Counts the leading ones of each byte, which is the prefix length for a contiguous mask: the
    // bytes FF FF F0 00 give 8 + 8 + 4 + 0 = 20.
    int length = 0;
    for (std::uint8_t byte : mask.FamilyBytes())
        for (int bit = 7; bit >= 0 && (byte >> bit & 1); --bit)
            ++length;
    return length;
}

// The address with the bits past the prefix cleared.
IPAddressUnified SubnetAddress(const IPAddressUnified& address, int prefix) {
    const ConstData bytes = address.FamilyBytes();
    if (!address.isIPV6()) {
        std::uint32_t value = 0;
        for (std::uint8_t byte : bytes)
            value = value << 8 | byte;
        // Prefix 0 is a case of its own because shifting a 32-bit value by 32 is undefined. With
        // prefix 20 the shift is 12 and the mask FFFFF000: a third byte of 37 becomes 32 and the
        // fourth 0.
        value = prefix == 0 ? 0 : value & (0xFFFFFFFFu << (32 - prefix));
        return IPAddressUnified(
            static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value));
    }
    local_in_addr6 raw{};
    for (std::size_t k = 0; k < 16; ++k) {
        // The number of prefix bits that fall into byte k, held to 0..8. For prefix 60, byte 6
        // keeps 8, byte 7 keeps 60 - 56 = 4 and byte 8 keeps 0.
        const int keep = std::max(0, std::min(8, prefix - static_cast<int>(k) * 8));
        // The cast takes the low byte of the shifted mask: keep 8 gives FF, keep 4 gives F0 and
        // keep 0 gives 00.
        raw.bytes[k] = static_cast<std::uint8_t>(bytes.Start()[k] & (0xFF00 >> keep));
    }
    // Built with an empty zone, so the subnet text compared with the excluded list carries no
    // interface name.
    return IPAddressUnified(raw, ConstData());
}

// A zero address stands for no usable one: the callers use it to skip unconfigured interfaces and
// to tell that no interface is selected.
bool IsZero(const IPAddressUnified& address) {
    for (std::uint8_t byte : address.FamilyBytes())
        if (byte != 0) return false;
    return true;
}

std::string Trimmed(std::string_view text) {
    const char* blanks = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    // Text that is empty or all blanks ends here; the substr below needs both positions to exist.
    if (first == std::string_view::npos) return "";
    const std::size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

// The address family the socket is bound with, or -1 with errno left by getsockname, which
// JoinMulticastGroupIfNeeded puts in its log line.
int FamilyOf(int fd) {
    sockaddr_storage local{};
    socklen_t size = sizeof(local);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) return -1;
    return local.ss_family;
}

// Join and drop both build their request here, since the system finds an IPv4 membership by group
// and interface together.
ip_mreq Ipv4Membership(const VornhiveInterface& selected) {
    ip_mreq request{};
    ::inet_pton(AF_INET, ipv4Group, &request.imr_multiaddr);
    // The system picks the interface unless an IPv4 address is selected. A selected IPv6 address
    // can't be named in this structure, so it leaves the choice to the system as well.
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    if (!selected.address.isIPV6() && !IsZero(selected.address))
        std::memcpy(&request.imr_interface, selected.address.FamilyBytes().Start(), 4);
    return request;
}

ipv6_mreq Ipv6Membership(const VornhiveInterface& selected) {
    ipv6_mreq request{};
    ::inet_pton(AF_INET6, ipv6Group, &request.ipv6mr_multiaddr);
    // An interface index is not tied to an address family, so it serves even when the selected
    // address is IPv4. Index 0 leaves the choice to the system.
    request.ipv6mr_interface = static_cast<unsigned>(selected.index);
    return request;
}

} // namespace

void VornhiveDownloadCache::SetIfIndexFromSocket(std::string_view localAddress) {
    if (!enabled_) return;
    {
        const std::lock_guard<std::mutex> hold(selectionLock_);
        // The old selection goes first, so that an empty text, a failed interface query or an
        // address found on no interface leaves none selected instead of the interface of an
        // earlier connection.
        selected_ = VornhiveInterface{0, IPAddressUnified(true, true)};
        selectedSubnet_.clear();
    }
    if (localAddress.empty()) return;
    // Exceptions from parsing, lookup or logging end in the empty handler below; the selection
    // then stays as far as it had got.
    try {
        IPAddressUnified wanted = UTextToIPAddress(StdToUTF8Ref(localAddress));
        if (wanted.isIPV6()) {
            const ConstData b = wanted.AddressBytes();
            // A dual-stack socket reports an IPv4 connection as an IPv4-mapped IPv6 address: ten
            // zero bytes, FF FF, then the four IPv4 bytes. The interface list holds the plain IPv4
            // form, so without this conversion such a connection would match no interface.
            const bool mapped =
                std::all_of(b.Start(), b.Start() + 10, [](std::uint8_t x) { return x == 0; }) &&
                b.Start()[10] == 0xFF && b.Start()[11] == 0xFF;
            if (mapped)
                wanted =
                    IPAddressUnified(b.Start()[12], b.Start()[13], b.Start()[14], b.Start()[15]);
        }
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) != 0) return;
        for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
            // getifaddrs also lists entries without an address and, on Linux, link-layer ones;
            // AddressOf could not read those.
            if (entry->ifa_addr == nullptr ||
                (entry->ifa_addr->sa_family != AF_INET && entry->ifa_addr->sa_family != AF_INET6))
                continue;
            const unsigned flags = entry->ifa_flags;
            // An interface that is down, loopback or without multicast could not carry the peer
            // datagrams, even if its address matches.
            if (!(flags & IFF_UP) || (flags & IFF_LOOPBACK) || !(flags & IFF_MULTICAST)) continue;
            IPAddressUnified address = AddressOf(entry->ifa_addr);
            if (IsZero(address)) continue;
            // The interface's own zone is not part of the agent's address text.
            const IPAddressUnified bare(
                *reinterpret_cast<const local_in_addr6*>(address.AddressBytes().Start()),
                ConstData());
            // An IPv6 address matches with its zone or without it: a link-local interface address
            // carries a zone that the connection's address text may lack.
            if (!(address == wanted) && !(address.isIPV6() && bare == wanted)) continue;
            const int index = static_cast<int>(::if_nametoindex(entry->ifa_name));
            // if_nametoindex gives 0 when the interface has gone since the list was made; nothing
            // is selected then, and the break still reaches the release of the list.
            if (index <= 0) break;
            {
                const std::lock_guard<std::mutex> hold(selectionLock_);
                selected_ = VornhiveInterface{index, address};
            }
            LogDebugMessage("Vornhive: Interface selected is " + std::to_string(index) +
                            " with address " + std::string(localAddress));
            // The mask gives the subnet its text form: an address whose third byte is 37, with
            // prefix 20, yields a network with 32 there and 0 in the fourth byte, followed by
            // "/20".
            const int prefix = PrefixLength(AddressOf(entry->ifa_netmask));
            const std::string subnet =
                Text(SubnetAddress(address, prefix)) + "/" + std::to_string(prefix);
            {
                const std::lock_guard<std::mutex> hold(selectionLock_);
                selectedSubnet_ = subnet;
            }
            LogDebugMessage("Vornhive: Interface selected is in the subnet " + subnet);
            break;
        }
        ::freeifaddrs(list);
    } catch (...) {
    }
}

VornhiveInterface VornhiveDownloadCache::SelectedInterface() const {
    const std::lock_guard<std::mutex> hold(selectionLock_);
    return selected_;
}

std::string VornhiveDownloadCache::SelectedSubnet() const {
    const std::lock_guard<std::mutex> hold(selectionLock_);
    return selectedSubnet_;
}

void VornhiveDownloadCache::SetupBroadcast() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return;
    const std::lock_guard<std::mutex> hold(selectionLock_);
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // IPv6 has no broadcast, so just the IPv4 entries are of use.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        // The flag must be checked before the field is read: on Linux the broadcast address shares
        // its storage with the peer address of a point-to-point interface.
        if (!(entry->ifa_flags & IFF_UP) || !(entry->ifa_flags & IFF_BROADCAST) ||
            entry->ifa_broadaddr == nullptr)
            continue;
        if (IsZero(AddressOf(entry->ifa_addr))) continue;
        broadcastAddresses_.push_back(AddressOf(entry->ifa_broadaddr));
    }
    ::freeifaddrs(list);
}

void VornhiveDownloadCache::JoinMulticastGroupIfNeeded(int fd) {
    if (fd == -1) return;
    const int family = FamilyOf(fd);
    if (family == -1) {
        LogMessage("Vornhive: cannot reuse any existing socket: " + ErrorText(errno));
        return;
    }
    std::string excluded;
    bool broadcast = false;
    {
        // The settings are copied so that lock_ is free again before the logging and the socket
        // calls.
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        excluded = settings_.excludedSubnetList;
        broadcast = settings_.broadcast;
    }
    const std::string subnet = SelectedSubnet();
    const VornhiveInterface selected = SelectedInterface();
    // Without a list, a selected subnet or a selected address there is nothing to compare, and
    // sharing stays as it is.
    if (enabled_ && !excluded.empty() && !subnet.empty() && !IsZero(selected.address)) {
        const std::string list = Trimmed(excluded);
        for (std::size_t start = 0; start <= list.size();) {
            // The last entry has no separator: find gives npos and min turns it into the list's
            // length. For "a; b" the pieces are 0..1 and 2..4; start then becomes 5, past the
            // length 4, and the loop ends.
            const std::size_t end = std::min(list.find(';', start), list.size());
            // The comparison is by text, so an entry must be spelled exactly as SelectedSubnet
            // gives it: the network address in compressed form, a slash and the prefix length. An
            // address within the subnet, or another spelling of it, does not match. Blanks around
            // an entry don't matter.
            if (Trimmed(std::string_view(list).substr(start, end - start)) == subnet) {
                // Turns off sharing for the whole cache, not just for this socket; the calls for
                // the remaining listener sockets then stop at the enabled check below.
                enabled_ = false;
                LogDebugMessage("Vornhive: this client is connected to a subnet in the excluded "
                                "subnet list. Vornhive will be disabled.");
                break;
            }
            start = end + 1;
        }
    }
    // Comes after the exclusion check, so that an excluded subnet disables sharing even in
    // broadcast mode or while not listening. Broadcast datagrams need no group membership.
    if (!enabled_ || broadcast || !listening_) return;
    const int off = 0;
    if (family == AF_INET) {
        const ip_mreq request = Ipv4Membership(selected);
        // On Linux, joining a group that the socket is already in on the same interface fails with
        // EADDRINUSE, so a repeated join needs CleanMulticastGroup first.
        if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof(request)) != 0) {
            LogMessage("Vornhive: cannot join the multicast group: " + ErrorText(errno));
            return;
        }
        if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &off, sizeof(off)) != 0)
            LogDebugMessage("Vornhive: cannot unset multicast loop: " + ErrorText(errno));
        LogMessage("Vornhive: successfully joined the multicast group 224.0.0.75.");
    } else if (family == AF_INET6) {
        const ipv6_mreq request = Ipv6Membership(selected);
        if (::setsockopt(fd, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof(request)) != 0) {
            LogMessage("Vornhive: cannot join the multicast ipv6 group: " + ErrorText(errno));
            return;
        }
        if (::setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &off, sizeof(off)) != 0)
            LogDebugMessage("Vornhive: cannot unset multicast ipv6 loop: " + ErrorText(errno));
        LogMessage("Vornhive: successfully joined the multicast group ff02::75.");
    } else {
        LogMessage("Vornhive: failed to get socket family in use.");
    }
}

// Does not look at the enabled flag, so a socket can leave its group after sharing was disabled.
// Call it while the selection is the one the socket joined with, since the membership to drop is
// rebuilt from it.
void VornhiveDownloadCache::CleanMulticastGroup(int fd) {
    if (fd == -1) return;
    const int family = FamilyOf(fd);
    const VornhiveInterface selected = SelectedInterface();
    if (family == AF_INET) {
        const ip_mreq request = Ipv4Membership(selected);
        // Success is what gets logged: a failure normally means that the socket was not a member,
        // which is no error here.
        if (::setsockopt(fd, IPPROTO_IP, IP_DROP_MEMBERSHIP, &request, sizeof(request)) == 0)
            LogDebugMessage("Vornhive: Socket was already joined to the IPv4 multicast group. "
                            "Dropping it.");
    } else if (family == AF_INET6) {
        const ipv6_mreq request = Ipv6Membership(selected);
        if (::setsockopt(fd, IPPROTO_IPV6, IPV6_LEAVE_GROUP, &request, sizeof(request)) == 0)
            LogDebugMessage("Vornhive: Socket was already joined to the IPv6 multicast group. "
                            "Leaving it.");
    }
}

void VornhiveSocketTransport::Log(const std::string& text) const {
    // Calling an empty std::function would throw, so without a log the text is dropped.
    if (debugLog_) debugLog_(text);
}

void VornhiveSocketTransport::LogFailure(std::string_view head, std::string_view address,
                                         std::string_view tail) const {
    // Runs inside the catch handlers of the sends. Joining the text can itself throw, for instance
    // when memory is short, and that exception would otherwise leave the send.
    try {
        Log(std::string(head).append(address).append(tail));
    } catch (...) {
    }
}

void VornhiveSocketTransport::SendToPeer(std::string_view address,
                                         const std::vector<std::uint8_t>& datagram,
                                         std::uint16_t port) {
    try {
        const std::string ip(address);
        Log("Vornhive: Sending peer message to " + ip + ".");
        const IPAddressUnified peer = UTextToIPAddress(StdToUTF8Ref(ip));
        // Zeroed storage large enough for either family; the branches fill it through the matching
        // type and set the size that sendto needs.
        sockaddr_storage to{};
        socklen_t size = 0;
        if (peer.isIPV6()) {
            auto* six = reinterpret_cast<sockaddr_in6*>(&to);
            six->sin6_family = AF_INET6;
            six->sin6_port = htons(port);
            std::memcpy(&six->sin6_addr, peer.AddressBytes().Start(), 16);
            // A link-local peer can be reached only through a given interface, which the zone
            // names.
            const std::string zone = MakeString(peer.Zone());
            if (!zone.empty()) {
                const unsigned index = ::if_nametoindex(zone.c_str());
                // A zone that is no interface name is read as a number: "3" gives index 3, and
                // text that is no number gives 0, which names no interface.
                six->sin6_scope_id =
                    index != 0 ? index
                               : static_cast<unsigned>(std::strtoul(zone.c_str(), nullptr, 10));
            }
            size = sizeof(sockaddr_in6);
        } else {
            auto* four = reinterpret_cast<sockaddr_in*>(&to);
            four->sin_family = AF_INET;
            four->sin_port = htons(port);
            std::memcpy(&four->sin_addr, peer.FamilyBytes().Start(), 4);
            size = sizeof(sockaddr_in);
        }
        // The socket has the peer's family and lives for this one datagram; each way out of the
        // block closes it, an exception included.
        const Socket socket(to.ss_family, SOCK_DGRAM);
        if (socket.fd() == -1) return;
        const ssize_t sent = ::sendto(socket.fd(), datagram.data(), datagram.size(), 0,
                                      reinterpret_cast<const sockaddr*>(&to), size);
        // The error is tested first because -1 cast to size_t below would look like a huge byte
        // count.
        if (sent == -1)
            Log("Vornhive: ERROR: unable to send peer packet (Error #" + std::to_string(errno) +
                ").");
        else if (static_cast<std::size_t>(sent) != datagram.size())
            Log("Vornhive: ERROR: " + std::to_string(sent) + " bytes of peer message sent, " +
                std::to_string(datagram.size()) + " expected.");
    } catch (...) {
        LogFailure("Vornhive: Failure sending peer message to ", address, ".");
    }
}

void VornhiveSocketTransport::SendMulticast(const std::vector<std::uint8_t>& datagram,
                                            std::uint16_t port,
                                            ResolveHostAddressesOrderingMode mode,
                                            const VornhiveInterface& through) {
    try {
        SendToGroups(datagram, port, mode, through);
    } catch (...) {
        LogFailure("Vornhive: failed to send peer multicast UDP message.");
    }
}

void VornhiveSocketTransport::SendToGroups(const std::vector<std::uint8_t>& datagram,
                                           std::uint16_t port,
                                           ResolveHostAddressesOrderingMode mode,
                                           const VornhiveInterface& through) const {
    const auto report = [&](ssize_t sent, std::string_view family) {
        // errno is read as an argument, right after the sendto and before any logging that could
        // change it. It has a meaning just when `sent` is -1, the one case in which
        // MulticastSendLine uses it.
        Log(MulticastSendLine(family, sent, datagram.size(), errno));
    };
    // Every mode but OnlyIPV4 sends to the IPv6 group, and every mode but OnlyIPV6 to the IPv4
    // group, so the modes that merely order the families send the datagram twice.
    if (mode != ResolveHostAddressesOrderingMode::OnlyIPV4) {
        const Socket socket(AF_INET6, SOCK_DGRAM);
        // A computer without IPv6 fails here; the line is logged and the IPv4 send below still
        // takes place.
        if (socket.fd() == -1) {
            Log("Vornhive: unable to open socket for sending the peer packet");
        } else {
            sockaddr_in6 to{};
            to.sin6_family = AF_INET6;
            to.sin6_port = htons(port);
            ::inet_pton(AF_INET6, ipv6Group, &to.sin6_addr);
            // A link-local group exists on each link separately, so the scope id names the
            // interface to send on; 0 leaves it to the system.
            to.sin6_scope_id = static_cast<unsigned>(through.index);
            report(::sendto(socket.fd(), datagram.data(), datagram.size(), 0,
                            reinterpret_cast<const sockaddr*>(&to), sizeof(to)),
                   "ipv6");
        }
    }
    if (mode == ResolveHostAddressesOrderingMode::OnlyIPV6) return;
    const Socket socket(AF_INET, SOCK_DGRAM);
    if (socket.fd() == -1) {
        Log("Vornhive: unable to open socket for sending the peer packet");
        return;
    }
    // The outgoing interface is set by its IPv4 address, so an IPv6 selection leaves the default
    // one. A failure to set it is logged and the datagram still goes out by the default.
    if (!through.address.isIPV6() && !IsZero(through.address)) {
        in_addr from{};
        std::memcpy(&from, through.address.FamilyBytes().Start(), 4);
        if (::setsockopt(socket.fd(), IPPROTO_IP, IP_MULTICAST_IF, &from, sizeof(from)) != 0)
            Log("Vornhive: unable to set the multicast interface, using the default one (Error #" +
                std::to_string(errno) + ").");
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, ipv4Group, &to.sin_addr);
    report(::sendto(socket.fd(), datagram.data(), datagram.size(), 0,
                    reinterpret_cast<const sockaddr*>(&to), sizeof(to)),
           "ipv4");
}

void VornhiveSocketTransport::SendBroadcast(const std::vector<std::uint8_t>& datagram,
                                            std::uint16_t port,
                                            const std::vector<IPAddressUnified>& addresses) {
    try {
        SendToBroadcastAddresses(datagram, port, addresses);
    } catch (...) {
        LogFailure("Vornhive: failed to send peer broadcast UDP message.");
    }
}

void VornhiveSocketTransport::SendToBroadcastAddresses(
    const std::vector<std::uint8_t>& datagram, std::uint16_t port,
    const std::vector<IPAddressUnified>& addresses) const {
    // One socket serves all the addresses. An empty list sends nothing and logs nothing.
    const Socket socket(AF_INET, SOCK_DGRAM);
    if (socket.fd() == -1) return;
    for (const IPAddressUnified& address : addresses) {
        const std::string ip = Text(address);
        const int on = 1;
        // Without SO_BROADCAST the system refuses a send to a broadcast address. Failures are
        // handled per address, here and at the send, so one bad interface doesn't keep the
        // datagram from the others.
        if (::setsockopt(socket.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0) {
            Log("Vornhive: cannot set broadcast on " + ip + ".");
            continue;
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        std::memcpy(&to.sin_addr, address.FamilyBytes().Start(), 4);
        const ssize_t sent = ::sendto(socket.fd(), datagram.data(), datagram.size(), 0,
                                      reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        if (sent == -1)
            Log("Vornhive: unable to broadcast peer packet on " + ip + " (Error #" +
                std::to_string(errno) + ").");
        else if (static_cast<std::size_t>(sent) == datagram.size())
            Log("Vornhive: sent peer broadcast UDP message on " + ip + ".");
        else
            Log("Vornhive: broadcast error on " + ip + ": " + std::to_string(sent) +
                " bytes message sent, " + std::to_string(datagram.size()) + " expected.");
    }
}

std::string MulticastSendLine(std::string_view family, long sent, std::size_t expected, int error) {
    const std::string group(family);
    // Must precede the comparison of sizes, which casts `sent` to an unsigned type.
    if (sent == -1)
        return "Vornhive: unable to send " + group + " peer packet (Error #" +
               std::to_string(error) + ").";
    // Anything else is a short send: 40 of 52 bytes on ipv6 gives "Vornhive: ipv6 error: 40 bytes
    // of message sent, 52 expected."
    if (static_cast<std::size_t>(sent) == expected)
        return "Vornhive: sent " + group + " peer multicast UDP message.";
    // Only the IPv6 line says "bytes of message".
    return "Vornhive: " + group + " error: " + std::to_string(sent) +
           (group == "ipv6" ? " bytes of message sent, " : " bytes message sent, ") +
           std::to_string(expected) + " expected.";
}
