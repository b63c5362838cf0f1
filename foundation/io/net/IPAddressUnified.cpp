// IPAddressUnified: construction, comparison, the IPv4-mapped conversions and the subnet masks.
// The zone is always stored canonically (its text, then zero bytes), so that every reader sees
// the same text and the stored bytes can be streamed as they are.
#include "foundation/io/net/IPAddressUnified.h"

#include "foundation/io/net/UnifiedSockAddr.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <algorithm>
#include <bit>
#include <compare>
#include <cstring>

namespace {

// Fills, compares and converts addresses held in one 16-byte layout. The constructors delegate to
// the one taking a family and a valid flag, which starts from zeroed bytes, and then fill in their
// part. IPv4 code works from this offset on and leaves the 12 bytes before it zero; equality,
// mapping to IPv6 and masking over all 16 bytes depend on that. Changes of family go through
// BecomeIPv4 and mapIPV4IntoIPV6, and the comparisons that see through mapped addresses unmap a
// copy, so their operands stay as they were.
constexpr std::uint32_t ipv4Offset = 12;

// The bytes of a mask byte that has 1 to 8 leading one bits, indexed by that count.
constexpr std::uint8_t partialMaskBytes[9] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};

} // namespace

IPAddressUnified::IPAddressUnified(bool isIPv6, bool valid)
    : family_(isIPv6 ? familyIPv6 : familyIPv4), valid_(valid ? 1 : 0) {}

IPAddressUnified::IPAddressUnified(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
    : IPAddressUnified(false, true) {
    address_[12] = a;
    address_[13] = b;
    address_[14] = c;
    address_[15] = d;
}

IPAddressUnified::IPAddressUnified(std::uint16_t g0, std::uint16_t g1, std::uint16_t g2,
                                   std::uint16_t g3, std::uint16_t g4, std::uint16_t g5,
                                   std::uint16_t g6, std::uint16_t g7)
    : IPAddressUnified(true, true) {
    const std::uint16_t groups[8] = {g0, g1, g2, g3, g4, g5, g6, g7};
    for (std::uint32_t i = 0; i < 8; ++i) {
        // High byte first, so that the stored bytes are in network order: 0x2001 is stored as
        // 0x20, 0x01.
        address_[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
        address_[2 * i + 1] = static_cast<std::uint8_t>(groups[i] & 0xFF);
    }
}

IPAddressUnified::IPAddressUnified(const OverlaidIpv4And6AddressBytes& bytes, ConstData zone)
    : IPAddressUnified(true, true) {
    std::memcpy(address_, bytes.bytes, addressSize);
    SetZone(zone);
    if (isSwatchOfBytesZero(address_, ipv4Offset) && Zone().IsEmpty()) BecomeIPv4();
}

IPAddressUnified::IPAddressUnified(const local_in_addr6& bytes, ConstData zone)
    : IPAddressUnified(true, true) {
    std::memcpy(address_, bytes.bytes, addressSize);
    SetZone(zone);
}

IPAddressUnified::IPAddressUnified(const UnifiedSockAddr& address) : IPAddressUnified(false, true) {
    switch (address.generic.sa_family) {
    case AF_INET:
        // sin_addr is already in network byte order, so its bytes are copied without swapping.
        std::memcpy(address_ + ipv4Offset, &address.ipv4.sin_addr, 4);
        return;
    case AF_INET6:
        family_ = familyIPv6;
        std::memcpy(address_, &address.ipv6.sin6_addr, addressSize);
        // Scope id 0 means no scope, so the zone stays empty rather than becoming "0".
        if (address.ipv6.sin6_scope_id == 0) return;
        try {
            // A 32-bit scope id has at most 10 decimal digits (4294967295), which just fits the
            // zone.
            SetZone(MakeAsciiDecimalNumeral(address.ipv6.sin6_scope_id));
        } catch (const DebuggableException&) {
            // The family and address bytes stay in place; only the flag tells that the zone could
            // not be written.
            valid_ = 0;
        }
        return;
    default:
        valid_ = 0;
        return;
    }
}

ConstData IPAddressUnified::FamilyBytes() const {
    return isIPV6() ? AddressBytes() : ConstData(address_ + ipv4Offset, 4);
}

ConstData IPAddressUnified::Zone() const {
    // A zone of the full 10 bytes has no zero byte behind it; the search then stops at the end of
    // the array.
    const std::uint8_t* end = std::find(zone_, zone_ + zoneSize, 0);
    return ConstData(zone_, end);
}

std::uint16_t IPAddressUnified::Group(std::uint32_t index) const {
    // The remainder keeps the read inside the 16 bytes: index 9 reads group 1.
    const std::uint32_t at = 2 * (index % 8);
    return static_cast<std::uint16_t>(address_[at] << 8 | address_[at + 1]);
}

void IPAddressUnified::SetZone(ConstData zone) {
    // Clearing first leaves zero bytes behind a shorter new zone. For the same reason `zone` must
    // not view this object's own zone_, which would be wiped before it is copied.
    std::memset(zone_, 0, zoneSize);
    const std::uint32_t length = std::min(zone.Size(), zoneSize);
    // The text ends at its first zero byte or after 10 bytes, whichever comes first; a 12-byte
    // zone loses its last two.
    const std::uint8_t* end = std::find(zone.begin(), zone.begin() + length, 0);
    std::copy(zone.begin(), end, zone_);
}

void IPAddressUnified::BecomeIPv4() {
    family_ = familyIPv4;
    std::memset(address_, 0, ipv4Offset);
    std::memset(zone_, 0, zoneSize);
}

bool IPAddressUnified::operator==(const IPAddressUnified& other) const {
    return family_ == other.family_ && AddressBytes() == other.AddressBytes() &&
           Zone() == other.Zone();
}

bool IPAddressUnified::operator<(const IPAddressUnified& other) const {
    // With different families, this one is smaller exactly when it is the IPv4 one.
    if (family_ != other.family_) return !isIPV6();
    const std::strong_ordering bytes = AddressBytes() <=> other.AddressBytes();
    if (bytes != 0) return bytes < 0;
    return Zone() < other.Zone();
}

namespace {

// The IPv4 form of an IPv4-mapped address.
IPAddressUnified Unmapped(IPAddressUnified address) {
    address.unmapToIPV4();
    return address;
}

} // namespace

bool IPAddressUnified::mappedEQ(const IPAddressUnified& other) const {
    // When both or neither are mapped, the plain comparison decides, zones included. Below this
    // line exactly one of the two is mapped.
    if (isIPV4Mapped() == other.isIPV4Mapped()) return *this == other;
    const IPAddressUnified& mapped = isIPV4Mapped() ? *this : other;
    const IPAddressUnified& plain = isIPV4Mapped() ? other : *this;
    if (plain.isIPV6()) return false;
    return Unmapped(mapped) == plain;
}

bool IPAddressUnified::mappedLT(const IPAddressUnified& other) const {
    // Only a mapped address facing an IPv4 one is unmapped; against another IPv6 address it is
    // ordered by its 16 bytes.
    if (isIPV4Mapped() && !other.isIPV6()) return Unmapped(*this) < other;
    if (other.isIPV4Mapped() && !isIPV6()) return *this < Unmapped(other);
    return *this < other;
}

bool IPAddressUnified::isIPV4Mapped() const {
    return isIPV6() && isSwatchOfBytesZero(address_, 10) && address_[10] == 0xFF &&
           address_[11] == 0xFF;
}

bool IPAddressUnified::isAnyAddress() const {
    const ConstData part = FamilyBytes();
    return isSwatchOfBytesZero(part.begin(), part.Size());
}

bool IPAddressUnified::unmapToIPV4() {
    if (!isIPV4Mapped()) return false;
    BecomeIPv4();
    return true;
}

bool IPAddressUnified::mapIPV4IntoIPV6() {
    if (isIPV6() || !IsValid()) return false;
    family_ = familyIPv6;
    // Bytes 0 to 9 of an IPv4 value are already zero, so these two complete the ::ffff: prefix.
    address_[10] = 0xFF;
    address_[11] = 0xFF;
    std::memset(zone_, 0, zoneSize);
    return true;
}

bool IPAddressUnified::isLoopbackAddress() const {
    const IPAddressUnified ipv4Loopback(127, 0, 0, 1);
    if (!isIPV6()) return *this == ipv4Loopback;
    if (isIPV4Mapped()) return Unmapped(*this) == ipv4Loopback;
    return *this == IPAddressUnified(0, 0, 0, 0, 0, 0, 0, 1);
}

namespace {

bool PrefersIPv6(ResolveHostAddressesOrderingMode mode) {
    return mode == ResolveHostAddressesOrderingMode::IPV6ThenIPV4 ||
           mode == ResolveHostAddressesOrderingMode::OnlyIPV6;
}

} // namespace

IPAddressUnified
IPAddressUnified::LocalLoopbackPreferredFamily(ResolveHostAddressesOrderingMode mode) {
    if (PrefersIPv6(mode)) return IPAddressUnified(0, 0, 0, 0, 0, 0, 0, 1);
    return IPAddressUnified(127, 0, 0, 1);
}

UStringRef<UTF8>
IPAddressUnified::LocalLoopbackPreferredFamilyString(ResolveHostAddressesOrderingMode mode,
                                                     bool bracketed) {
    if (!PrefersIPv6(mode)) return U8("127.0.0.1");
    return bracketed ? U8("[::1]") : U8("::1");
}

bool IPAddressUnified::isSwatchOfBytesZero(const std::uint8_t* bytes, long length) {
    // Returns before a negative length could form an end pointer in front of `bytes`.
    if (length <= 0) return true;
    return std::all_of(bytes, bytes + length, [](std::uint8_t byte) { return byte == 0; });
}

IPAddressUnified IPAddressUnified::createSubnetMask(std::uint32_t prefixLength) const {
    IPAddressUnified mask(isIPV6(), true);
    const std::uint32_t first = isIPV6() ? 0 : ipv4Offset;
    // The cap also bounds the loop, which would otherwise run past the 16 bytes. For IPv4 and
    // length 20, bytes 12 to 14 become 0xFF, 0xFF, 0xF0 and byte 15 stays zero.
    std::uint32_t remaining = std::min(prefixLength, (addressSize - first) * 8);
    for (std::uint32_t i = first; remaining > 0; ++i) {
        const std::uint32_t bits = std::min(remaining, 8U);
        mask.address_[i] = partialMaskBytes[bits];
        remaining -= bits;
    }
    return mask;
}

std::uint32_t IPAddressUnified::prefixLengthOfMask() const {
    std::uint32_t length = 0;
    for (std::uint8_t byte : FamilyBytes()) {
        const auto ones = static_cast<std::uint32_t>(std::countl_one(byte));
        length += ones;
        if (ones < 8) break;
    }
    return length;
}

IPAddressUnified IPAddressUnified::maskThisAddress(const IPAddressUnified& mask,
                                                   bool hostPart) const {
    // The copy brings the zone and the valid flag along; only address bytes change below.
    IPAddressUnified result(*this);
    if (mask.family_ != family_) return result;
    for (std::uint32_t i = 0; i < addressSize; ++i) {
        const std::uint8_t bits =
            hostPart ? static_cast<std::uint8_t>(~mask.address_[i]) : mask.address_[i];
        result.address_[i] &= bits;
    }
    return result;
}

IPAddressUnified IPAddressUnified::maskThisAddress(std::uint32_t prefixLength,
                                                   bool hostPart) const {
    // The mask is made in this address's own family, so the family check of the other overload
    // lets it through.
    return maskThisAddress(createSubnetMask(prefixLength), hostPart);
}

IPAddressUnified IPAddressUnified::createBroadcastAddress(const IPAddressUnified& mask,
                                                          std::uint8_t scope,
                                                          std::uint8_t last) const {
    if (isIPV6()) {
        // Starts from a fresh value, so neither the address bytes nor the zone of this one are
        // carried over. Scope 2 and last 1 give ff02::1.
        IPAddressUnified multicast(true, true);
        multicast.address_[0] = 0xFF;
        multicast.address_[1] = scope;
        multicast.address_[15] = last;
        return multicast;
    }
    IPAddressUnified result(*this);
    for (std::uint32_t i = ipv4Offset; i < addressSize; ++i) {
        const std::uint8_t hostBits =
            mask.isIPV6() ? 0xFF : static_cast<std::uint8_t>(~mask.address_[i]);
        result.address_[i] |= hostBits;
    }
    return result;
}

std::uint32_t IPAddressUnified::BroadcastAddressCountOfThisMask() const {
    std::uint32_t value = 0;
    for (std::uint32_t i = ipv4Offset; i < addressSize; ++i)
        value = value << 8 | address_[i];
    return ~value;
}

void IPAddressUnified::incrementAddress(std::uint8_t amount) {
    const std::uint32_t first = isIPV6() ? 0 : ipv4Offset;
    std::uint32_t carry = amount;
    for (std::uint32_t i = addressSize; carry != 0 && i-- > first;) {
        const std::uint32_t sum = address_[i] + carry;
        address_[i] = static_cast<std::uint8_t>(sum & 0xFF);
        carry = sum >> 8;
    }
}
