// Test support: fixture machines for the network tests, described as interface entries.
#pragma once

#include "foundation/io/net/tests/FixtureInterfaceEntries.h"
#include "relevance/inspectors/network/InterfaceEnumeration.h"

#include <cstdint>
#include <vector>

namespace Testing {

inline constexpr std::uint16_t loopbackFlags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
inline constexpr std::uint16_t etherFlags = IFF_UP | IFF_BROADCAST | IFF_RUNNING | IFF_MULTICAST;
inline const std::vector<std::uint8_t> bge0Mac = {0x00, 0x14, 0x4f, 0x0a, 0xbc, 0xde};

inline IPAddressUnified V4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return IPAddressUnified(a, b, c, d);
}

// The loopback lo0 and an Ethernet interface bge0 with a logical interface bge0:1, IPv4 only,
// with no link-level entries: their hardware addresses come from the hardware-address request.
inline FixtureInterfaceEntries LoopbackAndBge() {
    FixtureInterfaceEntries f;
    f.Address("lo0", loopbackFlags, V4(127, 0, 0, 1), V4(255, 0, 0, 0))
        .Address("bge0", etherFlags, V4(10, 1, 2, 3), V4(255, 255, 255, 0), V4(10, 1, 2, 255))
        .Address("bge0:1", etherFlags, V4(10, 1, 2, 4), V4(255, 255, 255, 0), V4(10, 1, 2, 255));
    f.interfaces["bge0"].hardware = bge0Mac;
    f.interfaces["bge0:1"].hardware = bge0Mac;
    return f;
}

} // namespace Testing
