// The host selector's way to the network: its ICMP sockets, named by descriptor. The agent uses
// UnixICMPTransport over the platform's ICMP sockets; tests give the selector a transport that
// records what is sent and answers with packets of their making.
#pragma once

#include "agent/net/sockets/UnixICMPSocket.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/net/IPAddressUnified.h"
#include "foundation/io/net/UnifiedSockAddr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class ICMPTransport {
public:
    virtual ~ICMPTransport() = default;

    // An ICMP socket of `family` (AF_INET, AF_INET6); -1 with the error number set when it
    // cannot be opened.
    virtual int Open(int family, int& errorNumber) = 0;
    virtual void Close(int descriptor) = 0;
    virtual void SetOutgoingTimeToLive(int descriptor, bool ipv6, std::uint8_t ttl) = 0;
    virtual void SetReceiveTimeout(int descriptor, TimeInterval timeout) = 0;
    virtual void InsertIPV6Checksum(int descriptor, IPAddressUnified destination,
                                    Data& message) = 0;
    virtual void Send(int descriptor, IPAddressUnified destination, ConstData bytes,
                      std::uint8_t ttl) = 0;
    // One datagram from the first readable descriptor, in order; none within the time-out leaves
    // the buffer unchanged.
    virtual void GetUsAnAnswer(const std::vector<int>& descriptors, Buffer& buffer,
                               TimeInterval timeout, UnifiedSockAddr& sender) = 0;
};

// The platform's raw or datagram ICMP sockets.
class UnixICMPTransport : public ICMPTransport {
public:
    int Open(int family, int& errorNumber) override;
    void Close(int descriptor) override;
    void SetOutgoingTimeToLive(int descriptor, bool ipv6, std::uint8_t ttl) override;
    void SetReceiveTimeout(int descriptor, TimeInterval timeout) override;
    void InsertIPV6Checksum(int descriptor, IPAddressUnified destination, Data& message) override;
    void Send(int descriptor, IPAddressUnified destination, ConstData bytes,
              std::uint8_t ttl) override;
    void GetUsAnAnswer(const std::vector<int>& descriptors, Buffer& buffer, TimeInterval timeout,
                       UnifiedSockAddr& sender) override;

private:
    std::map<int, std::shared_ptr<UnixPlatform::FamiliedSocket>> sockets_;
};
