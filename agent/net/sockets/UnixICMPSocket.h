// The ICMP sockets of the host selector's distance measurement: one per address family, raw when
// the process may open raw sockets (root or CAP_NET_RAW), else an ICMP datagram socket, which the
// kernel allows to groups in net.ipv4.ping_group_range. Whatever kind is open, Receive hands the
// caller the bytes a raw socket gives: an IPv4 datagram with its header, or an ICMPv6 message;
// errors quote the request's datagram; echo identifiers are the process's.
//
// Everything here raises the socket exceptions of SocketErrors.h on failure. The receive time-out
// and the identifier are process-wide values without a lock: one thread does relay selection.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/net/IPAddressUnified.h"
#include "foundation/io/net/UnifiedSockAddr.h"

#include <sys/time.h>

#include <cstdint>
#include <memory>
#include <vector>

class SocketIPAddressNode;

namespace UnixPlatform {

// Owns one ICMP descriptor: closes it with CloseICMPSocket when destroyed.
class AutoICMPSocket {
public:
    explicit AutoICMPSocket(int descriptor = -1) : descriptor_(descriptor) {}
    ~AutoICMPSocket();
    AutoICMPSocket(const AutoICMPSocket&) = delete;
    AutoICMPSocket& operator=(const AutoICMPSocket&) = delete;

    int Get() const { return descriptor_; }

private:
    int descriptor_;
};

// One ICMP socket of the host selector. A socket that could not be opened keeps descriptor -1
// and the error number of the failure.
class FamiliedSocket {
public:
    // AF_INET or AF_INET6.
    explicit FamiliedSocket(std::uint16_t family);

    std::uint16_t Family() const { return family_; }
    int ErrorNumber() const { return errorNumber_; }
    int Descriptor() const { return socket_.Get(); }

private:
    std::uint16_t family_;
    int errorNumber_ = -1;
    AutoICMPSocket socket_;
};

// A raw ICMP (AF_INET) or ICMPv6 (AF_INET6) socket; refused for lack of privilege, a datagram
// ICMP socket bound to the process's identifier as port (another port when that one is taken).
// Neither: SocketError(-1). Any other family: the socket exception of errno.
int OpenICMPSocket(int family);
// Closes a descriptor other than -1.
void CloseICMPSocket(int descriptor);
// True when `descriptor` is an ICMP datagram socket this layer opened.
bool IsICMPDatagramSocket(int descriptor);
void Bind(int descriptor, const SocketIPAddressNode* node);
// Nothing to do: the system computes ICMPv6 checksums on these sockets.
void InsertIPV6Checksum(int descriptor, IPAddressUnified destination, Data& message);
// Waits up to `timeout` for the first readable socket, in vector order, and receives one
// datagram from it. The buffer's cursor advances past what was received; no answer leaves it.
void GetUsAnAnswer(const std::vector<std::shared_ptr<FamiliedSocket>>& sockets, Buffer& buffer,
                   TimeInterval timeout, UnifiedSockAddr& sender);
// Sends the bytes to the destination (port 0). The TTL is set with SetOutgoingTimeToLive.
void Send(int descriptor, IPAddressUnified destination, ConstData bytes, std::uint8_t ttl);
// One datagram into the buffer, retrying a would-block receive once a millisecond up to the
// receive time-out; none arriving leaves the buffer unchanged.
void Receive(int descriptor, Buffer& buffer, UnifiedSockAddr& sender);
void SetOutgoingTimeToLive(int descriptor, bool ipv6, std::uint8_t ttl);
// Makes the descriptor non-blocking and sets the process-wide receive time-out.
void SetReceiveTimeout(int descriptor, TimeInterval timeout);
// The receive time-out SetReceiveTimeout stored, in milliseconds.
int ICMPReceiveTimeoutMilliseconds();
// The low 16 bits of the process id, fixed on first use.
std::uint16_t ICMPProcessIdentifier();

timeval AsTimeVal(TimeInterval t);
int AsIntMillisecond(TimeInterval t);
// Raises the socket exception of errno when `result` is -1.
void ThrowSocketErrorIfFailed(int result);

} // namespace UnixPlatform
