// The binary form of the relay candidate records: every integer big-endian, fields packed one
// after another. HostInfo is the name length and name, the validity in whole seconds since 1970
// (32 bits), the address with its zone index (26 bytes), port, priority and weight; an entry goes
// on with both distances, the competition size and weight, the gateway count and the gateways.
#include "relevance/inspectors/relays/HostSelectorEntry.h"

#include "foundation/formats/serialise/SerialiseErrors.h"

#include <algorithm>

namespace {

constexpr std::uint32_t cAddressFormSize =
    IPAddressUnified::addressSize + IPAddressUnified::zoneSize;
constexpr std::uint32_t cHostInfoFixedLength = 44;
constexpr std::uint32_t cEntryExtraLength = 530;

void PutBigEndian(Buffer& out, std::uint64_t value, std::uint32_t width) {
    if (out.RoomSize() < width) throw DataTooSmall();
    for (std::uint32_t i = width; i-- > 0;)
        out.Put(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t GetBigEndian(ConstBuffer& in, std::uint32_t width) {
    if (in.Size() < width) throw ConstDataTooSmall();
    std::uint64_t value = 0;
    for (std::uint32_t i = 0; i < width; ++i)
        value = (value << 8) | in.Get();
    return value;
}

void PutAddress(Buffer& out, const IPAddressUnified& address) {
    if (out.RoomSize() < cAddressFormSize) throw DataTooSmall();
    IPAddressUnified copy = address;
    out << IPAddressUnified::FixedSizeAddressAndZoneIndexStreamer(copy);
}

IPAddressUnified GetAddress(ConstBuffer& in) {
    if (in.Size() < cAddressFormSize) throw ConstDataTooSmall();
    IPAddressUnified address;
    in >> IPAddressUnified::FixedSizeAddressAndZoneIndexStreamer(address);
    return address;
}

} // namespace

std::array<IPAddressUnified, HostSelectorEntry::gatewaySlots> HostSelectorEntry::DefaultGateways() {
    std::array<IPAddressUnified, gatewaySlots> gateways;
    gateways.fill(IPAddressUnified(0, 0, 0, 0));
    return gateways;
}

std::span<const IPAddressUnified> HostSelectorEntry::GatewayAddresses() const {
    return std::span<const IPAddressUnified>(gateways.data(),
                                             std::min<std::uint32_t>(distanceLow, gatewaySlots));
}

std::uint32_t FlattenedLength(const HostInfo& info) {
    return static_cast<std::uint32_t>(info.hostName.size()) + cHostInfoFixedLength;
}

std::uint32_t FlattenedLength(const HostSelectorEntry& entry) {
    return FlattenedLength(static_cast<const HostInfo&>(entry)) + cEntryExtraLength;
}

Buffer& operator<<(Buffer& out, const HostInfo& info) {
    if (info.hostName.size() > 0xFFFFFFFFu || out.RoomSize() < FlattenedLength(info))
        throw DataTooSmall();
    PutBigEndian(out, info.hostName.size(), 4);
    out << ConstData(info.hostName.data(), info.hostName.size());
    // The form has 32 bits of seconds: a time outside them is held at the nearer end, so that
    // the default smallest instant does not come back as a date in 2040.
    const std::int64_t seconds =
        std::clamp<std::int64_t>(info.validUntil.Microseconds() / 1000000, 0, 0xFFFFFFFFll);
    PutBigEndian(out, static_cast<std::uint32_t>(seconds), 4);
    PutAddress(out, info.address);
    PutBigEndian(out, info.port, 2);
    PutBigEndian(out, info.priority, 2);
    PutBigEndian(out, info.weight, 2);
    return out;
}

Buffer& operator<<(Buffer& out, const HostSelectorEntry& entry) {
    if (out.RoomSize() < FlattenedLength(entry)) throw DataTooSmall();
    out << static_cast<const HostInfo&>(entry);
    PutBigEndian(out, entry.distanceLow, 1);
    PutBigEndian(out, entry.distanceHigh, 1);
    PutBigEndian(out, entry.competitionSize, 4);
    PutBigEndian(out, entry.competitionWeight, 4);
    const auto gateways = entry.GatewayAddresses();
    PutBigEndian(out, gateways.size(), 4);
    for (const IPAddressUnified& gateway : gateways)
        PutAddress(out, gateway);
    return out;
}

ConstBuffer& operator>>(ConstBuffer& in, HostInfo& info) {
    HostInfo read;
    const auto length = static_cast<std::uint32_t>(GetBigEndian(in, 4));
    if (in.Size() < length) throw ConstDataTooSmall();
    read.hostName.assign(reinterpret_cast<const char*>(in.Cursor()), length);
    in.Skip(length);
    const auto seconds = static_cast<std::int64_t>(GetBigEndian(in, 4));
    read.validUntil = Instant::Jan_1_1970_GMT() + TimeInterval::Second() * seconds;
    IPPortAddress where;
    in >> where;
    read.address = where.address;
    read.port = where.port;
    read.priority = static_cast<std::uint16_t>(GetBigEndian(in, 2));
    read.weight = static_cast<std::uint16_t>(GetBigEndian(in, 2));
    info = read;
    return in;
}

ConstBuffer& operator>>(ConstBuffer& in, HostSelectorEntry& entry) {
    entry = HostSelectorEntry();
    in >> static_cast<HostInfo&>(entry);
    entry.distanceLow = static_cast<std::uint8_t>(GetBigEndian(in, 1));
    entry.distanceHigh = static_cast<std::uint8_t>(GetBigEndian(in, 1));
    entry.competitionSize = static_cast<std::uint32_t>(GetBigEndian(in, 4));
    entry.competitionWeight = static_cast<std::uint32_t>(GetBigEndian(in, 4));
    const auto count = static_cast<std::uint32_t>(GetBigEndian(in, 4));
    for (std::uint32_t i = 0; i < count; ++i) {
        const IPAddressUnified gateway = GetAddress(in);
        if (i < HostSelectorEntry::gatewaySlots) entry.gateways[i] = gateway;
    }
    return in;
}

ConstBuffer& operator>>(ConstBuffer& in, IPPortAddress& address) {
    IPPortAddress read;
    read.address = GetAddress(in);
    read.port = static_cast<std::uint16_t>(GetBigEndian(in, 2));
    address = read;
    return in;
}

void ClearDistanceInformation(std::vector<HostSelectorEntry>& candidates) {
    for (HostSelectorEntry& entry : candidates) {
        entry.distanceLow = 0;
        entry.distanceHigh = 255;
    }
}

void EraseAddresses(std::vector<HostSelectorEntry>& candidates,
                    std::span<const IPAddressUnified> addresses) {
    std::erase_if(candidates, [&](const HostSelectorEntry& entry) {
        return std::find(addresses.begin(), addresses.end(), entry.address) != addresses.end();
    });
}

void SetDistanceBySubnet(HostSelectorEntry& entry, const IPAddressUnified& gateway,
                         const IPAddressUnified& mask) {
    if (gateway.isIPV6() || mask.isIPV6() || entry.address.isIPV6()) return;
    const std::uint8_t* a = entry.address.FamilyBytes().begin();
    const std::uint8_t* g = gateway.FamilyBytes().begin();
    const std::uint8_t* m = mask.FamilyBytes().begin();
    bool sameSubnet = true;
    for (std::uint32_t i = 0; i < 4; ++i)
        if (((a[i] ^ g[i]) & m[i]) != 0) sameSubnet = false;
    if (sameSubnet) {
        if (entry.distanceHigh != 0) {
            entry.distanceHigh = 0;
            if (entry.distanceLow > 0) entry.distanceLow = 0;
        }
    } else if (entry.distanceLow == 0 && entry.distanceHigh > 1) {
        entry.distanceLow = 1;
        entry.gateways[0] = gateway;
    }
}

void SetDistanceBySubnet(std::vector<HostSelectorEntry>& candidates,
                         const IPAddressUnified& gateway, const IPAddressUnified& mask) {
    for (HostSelectorEntry& entry : candidates)
        SetDistanceBySubnet(entry, gateway, mask);
}
