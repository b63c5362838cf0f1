// Fuzz target: the host selector's own incoming-packet path. A transport that answers every wait
// with the input (first byte: bit 0 chooses an IPv6 sender, the rest is the datagram) is given to
// a selector with one IPv4 and one IPv6 candidate; selection must run to NoMoreHosts without any
// exception but that one, whatever arrives.
#include "agent/net/relayselect/HostSelector.h"

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class ReplayingTransport : public ICMPTransport {
public:
    ReplayingTransport(const std::uint8_t* data, std::size_t size)
        : ipv6_((data[0] & 1) != 0), packet_(data + 1, size - 1) {}

    int Open(int family, int&) override { return 100 + family; }
    void Close(int) override {}
    void SetOutgoingTimeToLive(int, bool, std::uint8_t) override {}
    void SetReceiveTimeout(int, TimeInterval) override {}
    void InsertIPV6Checksum(int, IPAddressUnified, Data&) override {}
    void Send(int, IPAddressUnified, ConstData, std::uint8_t) override { pending_ += 2; }
    void GetUsAnAnswer(const std::vector<int>&, Buffer& buffer, TimeInterval,
                       UnifiedSockAddr& sender) override {
        if (pending_ == 0 || packet_.IsEmpty()) return;
        --pending_;
        buffer << packet_;
        sender = UnifiedSockAddr{};
        if (ipv6_) {
            sender.ipv6.sin6_family = AF_INET6;
            sender.ipv6.sin6_addr.s6_addr[15] = 1;
            sender.ipv6.sin6_addr.s6_addr[0] = 0xfe;
            sender.ipv6.sin6_addr.s6_addr[1] = 0x80;
        } else {
            sender.ipv4.sin_family = AF_INET;
            const std::uint8_t router[] = {10, 0, 0, 1};
            std::memcpy(&sender.ipv4.sin_addr, router, 4);
        }
    }

private:
    bool ipv6_;
    ConstData packet_;
    int pending_ = 0;
};

HostSelectorEntry Entry(const IPAddressUnified& address) {
    HostSelectorEntry entry;
    entry.address = address;
    entry.port = 52311;
    entry.priority = 1;
    entry.distanceLow = 0;
    return entry;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    ReplayingTransport transport(data, size);
    HostSelector selector({Entry(IPAddressUnified(10, 9, 8, 7)),
                           Entry(IPAddressUnified(0x2001, 0xdb8, 0, 0, 0, 0, 0, 7))},
                          4, TimeInterval(0), DefaultHostSelectorEntry(), true, TimeInterval(0),
                          &transport, nullptr, [](std::string_view) {});
    selector.SetupListeningSockets(ResolveHostAddressesOrderingMode::IPV4ThenIPV6);
    try {
        for (int i = 0; i < 3; ++i)
            selector.SelectHost();
        std::abort(); // two candidates cannot be handed out three times
    } catch (const NoMoreHosts&) {
    }
    return 0;
}
