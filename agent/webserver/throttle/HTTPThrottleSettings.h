// How fast a peer asks to be served: a static cap in bytes per second, shared by the connections
// of its throttle group, and the settings of the dynamic throttle. They travel as six request
// headers, read by LoadThrottleSettings and written by PutThrottleHeaders; an absent or malformed
// value reads as 0 (empty for the group), a percentage above 100 as 100.
#pragma once

#include "agent/webserver/protocol/HTTPHeaders.h"
#include "agent/webserver/protocol/HTTPRequestReceiver.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/net/IPAddressUnified.h"

#include <cstdint>
#include <string>

struct DynamicThrottleSettings {
    DynamicThrottleSettings() = default;
    DynamicThrottleSettings(bool enabled, std::uint64_t maxBytesPerSecond,
                            std::uint64_t minBytesPerSecond, std::uint8_t percentage)
        : enabled(enabled), maxBytesPerSecond(maxBytesPerSecond),
          minBytesPerSecond(minBytesPerSecond), percentage(percentage) {}

    // The peer can report arrival times back.
    bool enabled = false;
    // 0: no bound.
    std::uint64_t maxBytesPerSecond = 0;
    // 0: no floor.
    std::uint64_t minBytesPerSecond = 0;
    // The share of the measured bandwidth, 0..100; 0: not stated.
    std::uint8_t percentage = 0;

    friend bool operator==(const DynamicThrottleSettings&,
                           const DynamicThrottleSettings&) = default;
};

struct HTTPThrottleSettings {
    HTTPThrottleSettings() = default;
    HTTPThrottleSettings(std::uint64_t bytesPerSecond, const UStringRef<UTF8>& throttleGroup,
                         const DynamicThrottleSettings& dynamic)
        : bytesPerSecond(bytesPerSecond),
          throttleGroup(reinterpret_cast<const char*>(throttleGroup.begin()),
                        throttleGroup.SizeInUnits()),
          dynamic(dynamic) {}

    // 0: no static cap.
    std::uint64_t bytesPerSecond = 0;
    // UTF-8; empty: no group.
    std::string throttleGroup;
    DynamicThrottleSettings dynamic;

    friend bool operator==(const HTTPThrottleSettings&, const HTTPThrottleSettings&) = default;
};

// The header's value as an unsigned decimal numeral, 0 when absent or not one that fits.
std::uint64_t IntegerThrottleHeader(const HTTPHeaders& headers, const UStringRef<UTF8>& name);
// The group's header as given, or the peer's address for "ipaddress" (any case).
std::string ThrottleGroupHeader(const HTTPHeaders& headers, const IPAddressUnified& peerAddress);
HTTPThrottleSettings LoadThrottleSettings(const HTTPHeaders& headers,
                                          const IPAddressUnified& peerAddress);
// The download headers when there is a static cap, the dynamic ones when dynamic throttling is
// asked for.
void PutThrottleHeaders(HTTPRequestReceiver& receiver, const HTTPThrottleSettings& settings);
