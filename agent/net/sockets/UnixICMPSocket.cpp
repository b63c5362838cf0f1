#include "agent/net/sockets/UnixICMPSocket.h"

#include "agent/net/relayio/SocketErrors.h"
#include "agent/net/sockets/RawICMPBytes.h"
#include "foundation/io/net/SocketHelpers.h"
#include "foundation/io/net/SocketIPAddressNode.h"

#include <fcntl.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>

namespace UnixPlatform {
namespace {

int gTimeoutMs = 0;
bool gIdentifierTaken = false;
std::uint16_t gIdentifier = 0;

// The datagram sockets this layer opened; the rest are raw.
std::mutex gDatagramLock;
std::set<int> gDatagramSockets;

// The largest ICMP message a datagram socket can hand over.
constexpr std::size_t datagramRoom = 65536;

bool IsPrivilegeRefusal(int error) {
    return error == EPERM || error == EACCES;
}

int ICMPProtocolOf(int family) {
    return family == AF_INET6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP);
}

// Binds a datagram socket to the process identifier as port, or to any port when that one is
// taken; the kernel sends the port as echo identifier.
bool BindDatagramIdentifier(int descriptor, int family) {
    UnifiedSockAddr address{};
    socklen_t length = 0;
    const auto bindPort = [&](std::uint16_t port) {
        if (family == AF_INET6) {
            address.ipv6 = sockaddr_in6{};
            address.ipv6.sin6_family = AF_INET6;
            address.ipv6.sin6_port = htons(port);
            length = sizeof address.ipv6;
        } else {
            address.ipv4 = sockaddr_in{};
            address.ipv4.sin_family = AF_INET;
            address.ipv4.sin_port = htons(port);
            length = sizeof address.ipv4;
        }
        return bind(descriptor, &address.generic, length) == 0;
    };
    return bindPort(ICMPProcessIdentifier()) || (errno == EADDRINUSE && bindPort(0));
}

// Errors on the error queue (with their offender) and the reply TTL or hop limit.
void AskForErrorsAndTTL(int descriptor, int family) {
    const int on = 1;
    if (family == AF_INET6) {
        setsockopt(descriptor, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
        setsockopt(descriptor, IPPROTO_IPV6, IPV6_RECVHOPLIMIT, &on, sizeof on);
    } else {
        setsockopt(descriptor, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
        setsockopt(descriptor, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    }
}

int OpenICMPDatagramSocket(int family) {
    const int descriptor = SocketHelpers::createASocketForMe(
        family, TimeInterval::Zero(), SOCK_DGRAM, ICMPProtocolOf(family), false);
    if (descriptor == -1) return -1;
    if (!BindDatagramIdentifier(descriptor, family)) {
        SocketHelpers::CloseAnySocket(descriptor);
        return -1;
    }
    AskForErrorsAndTTL(descriptor, family);
    const std::lock_guard<std::mutex> hold(gDatagramLock);
    gDatagramSockets.insert(descriptor);
    return descriptor;
}

IPAddressUnified AddressOf(const sockaddr* address) {
    UnifiedSockAddr copy{};
    if (address->sa_family == AF_INET6)
        std::memcpy(&copy.ipv6, address, sizeof copy.ipv6);
    else if (address->sa_family == AF_INET)
        std::memcpy(&copy.ipv4, address, sizeof copy.ipv4);
    return IPAddressUnified(copy);
}

// Reads the TTL or hop limit and, on the error queue, the ICMP error of one received message.
// False for a queued error that is not an ICMP one (a local error of the send).
bool ReadControl(msghdr& header, ICMPDatagramArrival& arrival) {
    bool sawICMPError = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
        const bool ttl = (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) ||
                         (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_HOPLIMIT);
        if (ttl && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
            int value = 0;
            std::memcpy(&value, CMSG_DATA(c), sizeof value);
            arrival.ttl = static_cast<std::uint8_t>(value);
        }
        const bool error = (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) ||
                           (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR);
        if (!error || c->cmsg_len < CMSG_LEN(sizeof(sock_extended_err))) continue;
        sock_extended_err extended{};
        std::memcpy(&extended, CMSG_DATA(c), sizeof extended);
        if (extended.ee_origin != SO_EE_ORIGIN_ICMP && extended.ee_origin != SO_EE_ORIGIN_ICMP6)
            continue;
        const auto* offender = reinterpret_cast<const sockaddr*>(
            reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c)) + 1);
        if (c->cmsg_len >= CMSG_LEN(sizeof(sock_extended_err) + sizeof(sockaddr_in)))
            arrival.offender = AddressOf(offender);
        arrival.isError = true;
        arrival.errorType = extended.ee_type;
        arrival.errorCode = extended.ee_code;
        sawICMPError = true;
    }
    return sawICMPError;
}

enum class DatagramRead { received, nothing, failed };

// One message of a datagram socket, from its error queue or its normal queue, rebuilt into the
// buffer as a raw socket would give it.
DatagramRead ReceiveDatagram(int descriptor, bool errorQueue, Buffer& buffer,
                             UnifiedSockAddr& sender) {
    static std::array<std::uint8_t, datagramRoom> message;
    alignas(cmsghdr) std::array<std::uint8_t, 512> control{};
    UnifiedSockAddr from{};
    iovec vector{message.data(), message.size()};
    msghdr header{};
    header.msg_name = &from;
    header.msg_namelen = sizeof from;
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    header.msg_control = control.data();
    header.msg_controllen = control.size();
    const ssize_t count =
        recvmsg(descriptor, &header, MSG_DONTWAIT | (errorQueue ? MSG_ERRQUEUE : 0));
    if (count < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? DatagramRead::nothing
                                                       : DatagramRead::failed;
    ICMPDatagramArrival arrival;
    arrival.ipv6 = from.generic.sa_family == AF_INET6;
    arrival.message = ConstData(message.data(), static_cast<std::size_t>(count));
    arrival.peer = AddressOf(&from.generic);
    if (!ReadControl(header, arrival) && errorQueue) return DatagramRead::nothing;
    if (arrival.isError && !arrival.offender.IsValid()) arrival.offender = arrival.peer;
    const std::uint32_t written =
        RebuildRawICMPBytes(arrival, ICMPProcessIdentifier(), buffer.Room());
    buffer.Advance(written);
    // The sender a raw socket reports: the reply's source, or the error's reporter.
    const IPAddressUnified reporter = arrival.isError ? arrival.offender : arrival.peer;
    const SocketIPAddressNode node(reporter, 0, false);
    std::memcpy(&sender, &node.Primary(), sizeof sender);
    return DatagramRead::received;
}

// Errors that a datagram socket reports on its normal queue once an ICMP error has arrived; the
// error itself waits on the error queue.
bool IsReportedICMPError(int error) {
    return error == EHOSTUNREACH || error == ENETUNREACH || error == ECONNREFUSED ||
           error == EPROTO || error == EMSGSIZE || error == ENOPROTOOPT;
}

// One datagram; false when none is waiting.
bool ReceiveOnce(int descriptor, Buffer& buffer, UnifiedSockAddr& sender) {
    if (IsICMPDatagramSocket(descriptor)) {
        DatagramRead read = ReceiveDatagram(descriptor, true, buffer, sender);
        if (read == DatagramRead::received) return true;
        read = ReceiveDatagram(descriptor, false, buffer, sender);
        if (read == DatagramRead::received) return true;
        if (read == DatagramRead::nothing) return false;
        const int error = errno;
        if (!IsReportedICMPError(error)) throw SocketError(error);
        return ReceiveDatagram(descriptor, true, buffer, sender) == DatagramRead::received;
    }
    socklen_t length = sizeof sender;
    const ssize_t count =
        recvfrom(descriptor, buffer.Cursor(), buffer.RoomSize(), 0, &sender.generic, &length);
    if (count >= 0) {
        buffer.Advance(static_cast<std::uint32_t>(count));
        return true;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
    throw SocketError(errno);
}

} // namespace

AutoICMPSocket::~AutoICMPSocket() {
    try {
        CloseICMPSocket(descriptor_);
    } catch (const std::exception&) {
        // A failed close leaves nothing to undo.
    }
}

FamiliedSocket::FamiliedSocket(std::uint16_t family)
    : family_(family), socket_([this] {
          try {
              return OpenICMPSocket(family_);
          } catch (const SocketError& e) {
              errorNumber_ = e.ErrorNumber();
          } catch (const std::exception&) {
              errorNumber_ = errno;
          }
          return -1;
      }()) {}

int OpenICMPSocket(int family) {
    if (family != AF_INET && family != AF_INET6) ThrowLastSocketError();
    const int raw = SocketHelpers::createASocketForMe(family, TimeInterval::Zero(), SOCK_RAW,
                                                      ICMPProtocolOf(family), false);
    if (raw != -1) return raw;
    if (IsPrivilegeRefusal(errno)) {
        const int datagram = OpenICMPDatagramSocket(family);
        if (datagram != -1) return datagram;
    }
    throw SocketError(-1);
}

void CloseICMPSocket(int descriptor) {
    if (descriptor == -1) return;
    {
        const std::lock_guard<std::mutex> hold(gDatagramLock);
        gDatagramSockets.erase(descriptor);
    }
    ThrowSocketErrorIfFailed(SocketHelpers::CloseAnySocket(descriptor));
}

bool IsICMPDatagramSocket(int descriptor) {
    const std::lock_guard<std::mutex> hold(gDatagramLock);
    return gDatagramSockets.count(descriptor) != 0;
}

void Bind(int descriptor, const SocketIPAddressNode* node) {
    ThrowSocketErrorIfFailed(bind(descriptor, node->SocketAddress(), node->Length()));
}

void InsertIPV6Checksum(int, IPAddressUnified, Data&) {}

void GetUsAnAnswer(const std::vector<std::shared_ptr<FamiliedSocket>>& sockets, Buffer& buffer,
                   TimeInterval timeout, UnifiedSockAddr& sender) {
    std::vector<pollfd> watched;
    std::vector<int> descriptors;
    for (const auto& socket : sockets) {
        if (!socket || socket->Descriptor() == -1) continue;
        watched.push_back(pollfd{socket->Descriptor(), POLLIN, 0});
        descriptors.push_back(socket->Descriptor());
    }
    const int waited = poll(watched.data(), watched.size(), std::max(0, AsIntMillisecond(timeout)));
    if (waited == 0) return;
    ThrowSocketErrorIfFailed(waited);
    for (std::size_t i = 0; i < watched.size(); ++i) {
        if ((watched[i].revents & (POLLIN | POLLERR)) == 0) continue;
        Receive(descriptors[i], buffer, sender);
        return;
    }
}

void Send(int descriptor, IPAddressUnified destination, ConstData bytes, std::uint8_t) {
    const SocketIPAddressNode node(destination, 0, false);
    ThrowSocketErrorIfFailed(static_cast<int>(
        sendto(descriptor, bytes.Start(), bytes.Size(), 0, node.SocketAddress(), node.Length())));
}

void Receive(int descriptor, Buffer& buffer, UnifiedSockAddr& sender) {
    for (int retries = gTimeoutMs;; --retries) {
        if (ReceiveOnce(descriptor, buffer, sender)) return;
        if (retries <= 0) return;
        MilliSecondSleep(1);
    }
}

void SetOutgoingTimeToLive(int descriptor, bool ipv6, std::uint8_t ttl) {
    const int value = ttl;
    ThrowSocketErrorIfFailed(setsockopt(descriptor, ipv6 ? IPPROTO_IPV6 : IPPROTO_IP,
                                        ipv6 ? IPV6_UNICAST_HOPS : IP_TTL, &value, sizeof value));
}

void SetReceiveTimeout(int descriptor, TimeInterval timeout) {
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags == -1 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == -1)
        throw SocketError(errno);
    const timeval split = AsTimeVal(timeout);
    gTimeoutMs = static_cast<int>(split.tv_sec * 1000 + split.tv_usec / 1000);
}

int ICMPReceiveTimeoutMilliseconds() {
    return gTimeoutMs;
}

std::uint16_t ICMPProcessIdentifier() {
    if (!gIdentifierTaken) {
        gIdentifier = static_cast<std::uint16_t>(getpid() & 0xFFFF);
        gIdentifierTaken = true;
    }
    return gIdentifier;
}

timeval AsTimeVal(TimeInterval t) {
    const std::int64_t us = t.Microseconds();
    if (us < 0) {
        if (us == INT64_MIN) return timeval{-INT_MAX, -999999};
        const timeval positive = AsTimeVal(TimeInterval(-us));
        return timeval{-positive.tv_sec, -positive.tv_usec};
    }
    if (us > 2147483647000000LL) return timeval{2147483647, 999999};
    return timeval{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
}

int AsIntMillisecond(TimeInterval t) {
    const std::int64_t us = t.Microseconds();
    if (us < 0) return us == INT64_MIN ? -INT_MAX : -AsIntMillisecond(TimeInterval(-us));
    if (us > 2147483647000LL) return INT_MAX;
    return static_cast<int>(us / 1000);
}

void ThrowSocketErrorIfFailed(int result) {
    if (result == -1) ThrowSocketError(errno);
}

} // namespace UnixPlatform
