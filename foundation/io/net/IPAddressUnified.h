// IPAddressUnified: the one value type for IPv4 and IPv6 addresses. It holds the family, a valid
// flag, 16 address bytes in network byte order (an IPv4 address in bytes 12 to 15 behind 12 zero
// bytes) and, for IPv6, a zone of at most 10 bytes. Subnet masks, comparisons that see through
// IPv4-mapped addresses, and three byte-stream forms come with it. The text forms are in
// IPAddressText.h.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/net/ResolveHostAddressesOrderingMode.h"

#include <concepts>
#include <cstdint>

union UnifiedSockAddr;
class SocketIPAddressNode;

// 16 address bytes laid out as IPAddressUnified stores them: an IPv4 address is 12 zero bytes
// followed by its four octets.
struct OverlaidIpv4And6AddressBytes {
    std::uint8_t bytes[16];
};

// The 16 bytes of an IPv6 address in network byte order.
struct local_in_addr6 {
    std::uint8_t bytes[16];
};

class IPAddressUnified {
public:
    static constexpr std::uint8_t familyIPv4 = 0;
    static constexpr std::uint8_t familyIPv6 = 1;
    static constexpr std::uint32_t addressSize = 16;
    static constexpr std::uint32_t zoneSize = 10;

    // The missing address: IPv4 0.0.0.0 with valid 0.
    IPAddressUnified() : IPAddressUnified(false, false) {}
    // The all-zero address of the family (0.0.0.0 or ::) with the given valid flag.
    IPAddressUnified(bool isIPv6, bool valid);
    // IPv4 a.b.c.d.
    IPAddressUnified(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
    // IPv6 from its eight groups, first group first.
    IPAddressUnified(std::uint16_t g0, std::uint16_t g1, std::uint16_t g2, std::uint16_t g3,
                     std::uint16_t g4, std::uint16_t g5, std::uint16_t g6, std::uint16_t g7);
    // IPv6 with these bytes and the zone (its text up to a zero byte, at most 10 bytes); it becomes
    // IPv4 when the first 12 bytes are zero and the zone is empty.
    IPAddressUnified(const OverlaidIpv4And6AddressBytes& bytes, ConstData zone);
    // IPv6 with these bytes and the zone; never IPv4.
    IPAddressUnified(const local_in_addr6& bytes, ConstData zone);
    // The address of an AF_INET or AF_INET6 socket address; a non-zero IPv6 scope id becomes the
    // zone in decimal. Any other family gives IPv4 0.0.0.0 with valid 0.
    explicit IPAddressUnified(const UnifiedSockAddr& address);
    // The address of a resolved node: its IPv4 twin when the node is mapped and `unmap` is set,
    // otherwise its primary socket address.
    IPAddressUnified(const SocketIPAddressNode& node, bool unmap);

    bool isIPV6() const { return family_ == familyIPv6; }
    std::uint8_t Family() const { return family_; }
    bool IsValid() const { return valid_ != 0; }
    // All 16 stored bytes.
    ConstData AddressBytes() const { return ConstData(address_, addressSize); }
    // The family's part: bytes 12 to 15 for IPv4, all 16 for IPv6.
    ConstData FamilyBytes() const;
    // The zone text: the stored bytes up to the first zero byte, at most 10.
    ConstData Zone() const;
    // Group `index` (0 to 7) of the 16 bytes, read big-endian.
    std::uint16_t Group(std::uint32_t index) const;

    // Same family, address bytes and zone; the valid flag is not compared.
    bool operator==(const IPAddressUnified& other) const;
    // IPv4 before IPv6; then the address bytes, then the zones, as unsigned bytes.
    bool operator<(const IPAddressUnified& other) const;
    // As == and <, except that an IPv4-mapped address meets an IPv4 address as its IPv4 form.
    // mappedEQ is false between an IPv4-mapped address and any other IPv6 address.
    bool mappedEQ(const IPAddressUnified& other) const;
    bool mappedLT(const IPAddressUnified& other) const;

    // An IPv6 address of the form ::ffff:a.b.c.d.
    bool isIPV4Mapped() const;
    // 0.0.0.0 or ::, whatever the zone.
    bool isAnyAddress() const;
    // Turns ::ffff:a.b.c.d into IPv4 a.b.c.d (zone dropped) and returns true; anything else is
    // left alone.
    bool unmapToIPV4();
    // Turns a valid IPv4 address into its IPv4-mapped IPv6 form and returns true; anything else
    // is left alone.
    bool mapIPV4IntoIPV6();
    // 127.0.0.1 (only that address of 127/8), its IPv4-mapped form, or ::1 without a zone.
    bool isLoopbackAddress() const;

    // ::1 for the orderings that prefer IPv6 (IPV6ThenIPV4, OnlyIPV6), else 127.0.0.1.
    static IPAddressUnified LocalLoopbackPreferredFamily(ResolveHostAddressesOrderingMode mode);
    // The same as text: "::1" ("[::1]" when bracketed, for URLs) or "127.0.0.1".
    static UStringRef<UTF8>
    LocalLoopbackPreferredFamilyString(ResolveHostAddressesOrderingMode mode, bool bracketed);
    // Whether the text parses as an address (TryTextToIPAddress).
    static bool isThisAnIPAddress(ConstData text);
    static bool isThisAnIPAddress(const UStringRef<UTF8>& text);
    // True when each of the `length` bytes is zero; true for a length of 0 or less.
    static bool isSwatchOfBytesZero(const std::uint8_t* bytes, long length);

    // A valid mask of this family, no zone, whose family part starts with `prefixLength` one
    // bits (capped at 32 or 128).
    IPAddressUnified createSubnetMask(std::uint32_t prefixLength) const;
    // The leading one bits of this mask: whole 0xFF bytes plus the leading ones of the first
    // other byte; bits after the first zero bit are not examined.
    std::uint32_t prefixLengthOfMask() const;
    // A copy whose address bytes are ANDed with the mask (the network part) or with its
    // complement (the host part, when `hostPart` is set). A mask of the other family changes
    // nothing.
    IPAddressUnified maskThisAddress(const IPAddressUnified& mask, bool hostPart) const;
    IPAddressUnified maskThisAddress(std::uint32_t prefixLength, bool hostPart) const;
    // IPv4: this address with every host bit of the mask set (255.255.255.255 for a mask of the
    // other family). IPv6: the multicast address ff<scope>::<last>; the mask is not used.
    IPAddressUnified createBroadcastAddress(const IPAddressUnified& mask, std::uint8_t scope,
                                            std::uint8_t last) const;
    // The complement of this mask's last four bytes as a big-endian number (255 for a /24).
    std::uint32_t BroadcastAddressCountOfThisMask() const;
    // Adds `amount` to the family part read as one big-endian number; a carry out of the top
    // is dropped.
    void incrementAddress(std::uint8_t amount);

    // Byte-stream forms; each wraps a reference to one address. Writing copies as many bytes as
    // fit into the target; reading takes what the input has and treats missing bytes as zero.
    //   VariableSizedAddressOnlyStreamer: the family part (4 or 16 bytes), no family, no zone.
    //     Reading keeps the wrapped value's current family: 4 bytes give IPv4; 16 bytes give
    //     IPv6 without a zone from a ConstData, and go through the overlaid rule from a
    //     ConstBuffer.
    //   FixedSizeAddressOnlyStreamer: the 16 stored bytes; read through the overlaid rule.
    //   FixedSizeAddressAndZoneIndexStreamer: 16 bytes and the 10 zone bytes (zero-filled);
    //     read through the overlaid rule with that zone.
    class VariableSizedAddressOnlyStreamer;
    class FixedSizeAddressOnlyStreamer;
    class FixedSizeAddressAndZoneIndexStreamer;

private:
    void SetZone(ConstData zone);
    // Keeps bytes 12 to 15 and makes the value IPv4 with an empty zone.
    void BecomeIPv4();

    std::uint8_t family_ = familyIPv4;
    std::uint8_t valid_ = 0;
    std::uint8_t address_[addressSize] = {};
    std::uint8_t zone_[zoneSize] = {};
};

// The wrapped address that each of the three streamers holds.
class IPAddressStreamerBase {
public:
    explicit IPAddressStreamerBase(IPAddressUnified& address) : address(address) {}
    IPAddressUnified& address;
};

class IPAddressUnified::VariableSizedAddressOnlyStreamer : public IPAddressStreamerBase {
public:
    using IPAddressStreamerBase::IPAddressStreamerBase;
    // Writes min(out size, stream size) bytes; returns the count.
    std::uint32_t Write(Data out) const;
    // Reads the stream form from the start of `in`; returns the bytes consumed.
    std::uint32_t Read(ConstData in, bool fromBuffer) const;
};

class IPAddressUnified::FixedSizeAddressOnlyStreamer : public IPAddressStreamerBase {
public:
    using IPAddressStreamerBase::IPAddressStreamerBase;
    std::uint32_t Write(Data out) const;
    std::uint32_t Read(ConstData in, bool fromBuffer) const;
};

class IPAddressUnified::FixedSizeAddressAndZoneIndexStreamer : public IPAddressStreamerBase {
public:
    using IPAddressStreamerBase::IPAddressStreamerBase;
    std::uint32_t Write(Data out) const;
    std::uint32_t Read(ConstData in, bool fromBuffer) const;
};

template <class S>
concept IPAddressStreamer = std::same_as<S, IPAddressUnified::VariableSizedAddressOnlyStreamer> ||
    std::same_as<S, IPAddressUnified::FixedSizeAddressOnlyStreamer> ||
    std::same_as<S, IPAddressUnified::FixedSizeAddressAndZoneIndexStreamer>;

// Writes the stream form to the start of `out`; returns the part of `out` behind it.
template <IPAddressStreamer S>
Data operator<<(Data out, const S& streamer) {
    return Data(out.begin() + streamer.Write(out), out.end());
}
// Appends the stream form to the window, as much as fits.
template <IPAddressStreamer S>
Buffer& operator<<(Buffer& out, const S& streamer) {
    out.Advance(streamer.Write(out.Room()));
    return out;
}
// Reads the stream form from the start of `in` into the wrapped address; returns the rest.
template <IPAddressStreamer S>
ConstData operator>>(ConstData in, const S& streamer) {
    return ConstData(in.begin() + streamer.Read(in, false), in.end());
}
// Reads the stream form from the window into the wrapped address, consuming it.
template <IPAddressStreamer S>
ConstBuffer& operator>>(ConstBuffer& in, const S& streamer) {
    in.Skip(streamer.Read(in.Unread(), true));
    return in;
}
