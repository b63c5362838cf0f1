// SocketBuilder: the chained settings from which every SocketUnified is made. Defaults: IPv4,
// 30 seconds, stream over TCP, the combined stack, no descriptor until first use, close
// behaviour 0, the address 0.0.0.0 port 0.
//
//     auto socket = SocketBuilder().IPv4().Timeout(TimeInterval::Second()).Stream().Finish();
#pragma once

#include "agent/net/sockets/SocketUnified.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

class SocketBuilder {
public:
    SocketBuilder() = default;

    SocketBuilder& IPv4();
    SocketBuilder& IPv6();
    SocketBuilder& Timeout(TimeInterval timeout);
    SocketBuilder& Stream();
    SocketBuilder& Datagram();
    SocketBuilder& UseCombinedStack(bool use);
    // Makes the descriptor when the socket is built.
    SocketBuilder& Create();
    SocketBuilder& CloseBehavior(SocketUnified::SocketCloseBehavior behavior);
    // A new socket with these settings; the caller is its sole owner.
    std::unique_ptr<SocketUnified> Finish() const;

private:
    std::uint16_t fFamily = AF_INET;
    TimeInterval fTimeout = TimeInterval(30000000);
    unsigned long fSocketType = SOCK_STREAM;
    unsigned long fProtocol = IPPROTO_TCP;
    bool fUseCombinedStack = true;
    bool fCreate = false;
    SocketUnified::SocketCloseBehavior fCloseBehavior{};
};
