#include "agent/net/relayselect/ICMPTransport.h"

#include <utility>

int UnixICMPTransport::Open(int family, int& errorNumber) {
    auto socket =
        std::make_shared<UnixPlatform::FamiliedSocket>(static_cast<std::uint16_t>(family));
    errorNumber = socket->ErrorNumber();
    const int descriptor = socket->Descriptor();
    if (descriptor != -1) sockets_[descriptor] = std::move(socket);
    return descriptor;
}

void UnixICMPTransport::Close(int descriptor) {
    sockets_.erase(descriptor);
}

void UnixICMPTransport::SetOutgoingTimeToLive(int descriptor, bool ipv6, std::uint8_t ttl) {
    UnixPlatform::SetOutgoingTimeToLive(descriptor, ipv6, ttl);
}

void UnixICMPTransport::SetReceiveTimeout(int descriptor, TimeInterval timeout) {
    UnixPlatform::SetReceiveTimeout(descriptor, timeout);
}

void UnixICMPTransport::InsertIPV6Checksum(int descriptor, IPAddressUnified destination,
                                           Data& message) {
    UnixPlatform::InsertIPV6Checksum(descriptor, destination, message);
}

void UnixICMPTransport::Send(int descriptor, IPAddressUnified destination, ConstData bytes,
                             std::uint8_t ttl) {
    UnixPlatform::Send(descriptor, destination, bytes, ttl);
}

void UnixICMPTransport::GetUsAnAnswer(const std::vector<int>& descriptors, Buffer& buffer,
                                      TimeInterval timeout, UnifiedSockAddr& sender) {
    std::vector<std::shared_ptr<UnixPlatform::FamiliedSocket>> sockets;
    for (const int descriptor : descriptors) {
        const auto found = sockets_.find(descriptor);
        if (found != sockets_.end()) sockets.push_back(found->second);
    }
    UnixPlatform::GetUsAnAnswer(sockets, buffer, timeout, sender);
}
