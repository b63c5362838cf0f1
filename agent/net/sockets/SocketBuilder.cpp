// SocketBuilder: the settings of a socket to build, and the building.
#include "agent/net/sockets/SocketBuilder.h"

#include "foundation/io/net/IPAddressUnified.h"

SocketBuilder& SocketBuilder::IPv4() {
    fFamily = AF_INET;
    return *this;
}

SocketBuilder& SocketBuilder::IPv6() {
    fFamily = AF_INET6;
    return *this;
}

SocketBuilder& SocketBuilder::Timeout(TimeInterval timeout) {
    fTimeout = timeout;
    return *this;
}

SocketBuilder& SocketBuilder::Stream() {
    fSocketType = SOCK_STREAM;
    fProtocol = IPPROTO_TCP;
    return *this;
}

SocketBuilder& SocketBuilder::Datagram() {
    fSocketType = SOCK_DGRAM;
    fProtocol = 0;
    return *this;
}

SocketBuilder& SocketBuilder::UseCombinedStack(bool use) {
    fUseCombinedStack = use;
    return *this;
}

SocketBuilder& SocketBuilder::Create() {
    fCreate = true;
    return *this;
}

SocketBuilder& SocketBuilder::CloseBehavior(SocketUnified::SocketCloseBehavior behavior) {
    fCloseBehavior = behavior;
    return *this;
}

std::unique_ptr<SocketUnified> SocketBuilder::Finish() const {
    const SocketIPAddressNode anyAddress(IPAddressUnified(0, 0, 0, 0), 0, false);
    return std::make_unique<SocketUnified>(fFamily, fTimeout, fSocketType, fProtocol,
                                           fUseCombinedStack, fCreate, fCloseBehavior, anyAddress);
}
