// Fuzz target: bytes as they arrive on the host selector's ICMP sockets. The first byte picks the
// path: a raw IPv4 datagram, a raw ICMPv6 message, or a datagram-socket arrival rebuilt into
// raw-socket bytes first. Every path is then read the way the selector reads it: codec failures
// are the only exceptions allowed, views stay inside the input, and rebuilt IPv4 bytes always
// carry a header the reader accepts.
#include "agent/net/icmp/ICMPMessage.h"
#include "agent/net/icmp/IP4Packet.h"
#include "agent/net/sockets/RawICMPBytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

void RequireInside(ConstData view, ConstData whole) {
    Require(view.IsEmpty() || (view.Start() >= whole.Start() && view.End() <= whole.End()));
}

void ReadQuotedEcho(ConstData quoted, ConstData whole) {
    ICMPMessage message;
    quoted >> ICMPMessageIgnoringChecksum{message};
    RequireInside(message.body, whole);
    ICMPEcho echo;
    message.body >> echo;
    RequireInside(echo.payload, whole);
}

void ReadIPv4(ConstData bytes) {
    IP4Packet packet;
    bytes >> IP4PacketIgnoringLength{packet};
    RequireInside(packet.payload, bytes);
    RequireInside(packet.header.options, bytes);
    if (packet.header.protocol != 1) return;
    const ICMPMessage message(packet.payload);
    RequireInside(message.body, bytes);
    if (message.type == 0) {
        ICMPEcho echo;
        message.body >> echo;
        RequireInside(echo.payload, bytes);
    } else if (message.type == 3 || message.type == 11) {
        ICMPError error;
        message.body >> error;
        IP4Packet quoted;
        if (message.type == 3) {
            const ConstData rest = error.quotedDatagram >> quoted;
            RequireInside(rest, bytes);
        } else {
            error.quotedDatagram >> IP4PacketIgnoringLength{quoted};
        }
        RequireInside(quoted.payload, bytes);
        ReadQuotedEcho(quoted.payload, bytes);
    }
}

void ReadIPv6(ConstData bytes) {
    if (bytes.Size() > 40 && (bytes.begin()[0] >> 4) == 6)
        bytes = ConstData(bytes.begin() + 40, bytes.end());
    ICMPMessage message;
    bytes >> ICMPMessageIgnoringChecksum{message};
    if (message.type == 129) {
        ICMPEcho echo;
        message.body >> echo;
    } else if ((message.type == 1 || message.type == 3) && message.body.Size() >= 64) {
        ReadQuotedEcho(ConstData(message.body.begin() + 44, message.body.end()), bytes);
    }
}

void Read(bool ipv6, ConstData bytes) {
    try {
        if (ipv6)
            ReadIPv6(bytes);
        else
            ReadIPv4(bytes);
    } catch (const DebuggableException&) {
        // The selector logs these and drops the packet.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const ConstData input(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        Read(false, input);
        break;
    case 1:
        Read(true, input);
        break;
    default: {
        if (input.Size() < 8) return 0;
        const std::uint8_t* at = input.begin();
        ICMPDatagramArrival arrival;
        arrival.ipv6 = (at[0] & 1) != 0;
        arrival.isError = (at[0] & 2) != 0;
        arrival.errorType = at[1];
        arrival.errorCode = at[2];
        arrival.ttl = at[3];
        arrival.peer = IPAddressUnified(at[4], at[5], at[6], at[7]);
        if (arrival.ipv6) arrival.peer.mapIPV4IntoIPV6();
        arrival.offender = IPAddressUnified(at[7], at[6], at[5], at[4]);
        arrival.message = ConstData(at + 8, input.end());
        std::array<std::uint8_t, 1000> room{};
        const std::uint32_t count = RebuildRawICMPBytes(arrival, 0x4242, Data(room.data(), 1000));
        const ConstData rebuilt(room.data(), count);
        if (!arrival.ipv6) {
            IP4Packet packet;
            rebuilt >> IP4PacketIgnoringLength{packet}; // a header is always there
            Require(packet.header.protocol == 1);
        }
        Read(arrival.ipv6, rebuilt);
    }
    }
    return 0;
}
