// Relay candidate records: HostInfo, a host found in service records or configured URLs, and
// HostSelectorEntry, which adds what distance measurement learnt about it (hop bounds, the
// gateways on the way, its competition group). Both have a fixed big-endian binary form, in which
// the agent also stores the relay it selected.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/net/IPAddressUnified.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// An address with its port, as the records' form holds them one after the other.
struct IPPortAddress {
    IPAddressUnified address{0, 0, 0, 0};
    std::uint16_t port = 0;
};

struct HostInfo {
    // UTF-8.
    std::string hostName;
    Instant validUntil = Instant::First();
    IPAddressUnified address{0, 0, 0, 0};
    std::uint16_t port = 0;
    std::uint16_t priority = 65535;
    std::uint16_t weight = 0;
    // The highest distance at which relay selection still probes this host; not serialised.
    std::uint8_t probeLimit = 255;
};

struct HostSelectorEntry : HostInfo {
    static constexpr std::uint32_t gatewaySlots = 20;

    // Hop bounds; 255 is "not measured". Distance low is also the number of gateway slots in use.
    std::uint8_t distanceLow = 255;
    std::uint8_t distanceHigh = 255;
    std::uint32_t competitionSize = 0;
    std::uint32_t competitionWeight = 0;
    std::array<IPAddressUnified, gatewaySlots> gateways = DefaultGateways();

    // The gateway slots in use: the first min(distance low, 20).
    std::span<const IPAddressUnified> GatewayAddresses() const;

private:
    static std::array<IPAddressUnified, gatewaySlots> DefaultGateways();
};

// Host name length + 44.
std::uint32_t FlattenedLength(const HostInfo& info);
// FlattenedLength of the HostInfo part + 530: the largest size the entry's form can take.
std::uint32_t FlattenedLength(const HostSelectorEntry& entry);

// Append the serialised form. Throw DataTooSmall, writing nothing, when the buffer has less room
// than FlattenedLength of the record.
Buffer& operator<<(Buffer& out, const HostInfo& info);
Buffer& operator<<(Buffer& out, const HostSelectorEntry& entry);
// Read a serialised form. Throw ConstDataTooSmall when the data runs out; the entry then holds
// the defaults and what was read before. Gateways beyond the 20 slots are read and dropped.
ConstBuffer& operator>>(ConstBuffer& in, HostInfo& info);
ConstBuffer& operator>>(ConstBuffer& in, HostSelectorEntry& entry);
// The 26 bytes of the address and zone index, then the port.
ConstBuffer& operator>>(ConstBuffer& in, IPPortAddress& address);

// Removes, keeping the order of the rest, every candidate whose address equals one of
// `addresses` (the agent's own).
void EraseAddresses(std::vector<HostSelectorEntry>& candidates,
                    std::span<const IPAddressUnified> addresses);
// Presets a candidate's distance from the local gateway and mask (IPv4 only): inside the
// gateway's subnet the candidate is at distance 0; beyond it, a candidate not yet known to be
// further away is at least one hop away, through the gateway.
void SetDistanceBySubnet(HostSelectorEntry& entry, const IPAddressUnified& gateway,
                         const IPAddressUnified& mask);
void SetDistanceBySubnet(std::vector<HostSelectorEntry>& candidates,
                         const IPAddressUnified& gateway, const IPAddressUnified& mask);
// Forgets what distance measurement learnt: every candidate at distance low 0, high 255.
void ClearDistanceInformation(std::vector<HostSelectorEntry>& candidates);
