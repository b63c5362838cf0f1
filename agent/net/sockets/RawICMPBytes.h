// What an ICMP datagram socket receives, rebuilt as the bytes a raw socket of the same family
// gives, so that one reader serves both kinds of socket. A datagram socket delivers an echo reply
// without the IP header and with the kernel's identifier (its bound port); it queues ICMP errors
// separately, as the request's bytes plus the error's type, code and offender.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/net/IPAddressUnified.h"

#include <cstdint>

struct ICMPDatagramArrival {
    bool ipv6 = false;
    // A reply: the ICMP message received. An error: the request it is about, as the kernel
    // quotes it (at least the 8-byte echo header when the router quoted that much).
    ConstData message;
    // A reply: its sender. An error: the request's destination.
    IPAddressUnified peer;
    // The reply's TTL or hop limit; unused for errors.
    std::uint8_t ttl = 64;
    bool isError = false;
    std::uint8_t errorType = 0;
    std::uint8_t errorCode = 0;
    // The router or host that reported the error.
    IPAddressUnified offender;
};

// Writes the raw-socket bytes of `arrival` to the front of `out`, with `identifier` in place of
// the echo identifier and checksums that verify; what does not fit is cut off, as a raw socket
// cuts a datagram longer than its buffer. Returns the byte count written.
std::uint32_t RebuildRawICMPBytes(const ICMPDatagramArrival& arrival, std::uint16_t identifier,
                                  Data out);
