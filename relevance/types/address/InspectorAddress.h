// The relevance address types: "ipv4or6 address" (an IPv4 or IPv6 address) and its two derived
// types "ipv4 address" (always IPv4) and "ipv6 address" (IPv6, or IPv4 when made from a dotted
// text). Each is the foundation's IPAddressUnified and nothing more. Addresses are made from
// text, printed in ten forms, converted into one another, taken apart and compared exactly (IPv4
// before IPv6, then the bytes, then the zone) or, with a string, seeing through IPv4-mapped
// IPv6 addresses. A getter without a value throws NoSuchObject.
#pragma once

#include "foundation/io/net/IPAddressText.h"
#include "foundation/io/net/IPAddressUnified.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/address/IPVersion.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/core/StringFunctions.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

class ipv4or6_inspector_address : public IPAddressUnified {
public:
    static constexpr const char* inspectorTypeName = "ipv4or6 address";

    ipv4or6_inspector_address() = default;
    explicit ipv4or6_inspector_address(const IPAddressUnified& address)
        : IPAddressUnified(address) {}
};

class ipv4_inspector_address : public ipv4or6_inspector_address {
public:
    static constexpr const char* inspectorTypeName = "ipv4 address";
    using ipv4or6_inspector_address::ipv4or6_inspector_address;
};

class ipv6_inspector_address : public ipv4or6_inspector_address {
public:
    static constexpr const char* inspectorTypeName = "ipv6 address";
    using ipv4or6_inspector_address::ipv4or6_inspector_address;
};

// The exact order: IPv4 before IPv6, then the sixteen bytes, then the zone texts.
boolean operator==(const ipv4or6_inspector_address& a, const ipv4or6_inspector_address& b);
boolean operator<(const ipv4or6_inspector_address& a, const ipv4or6_inspector_address& b);
boolean operator<=(const ipv4or6_inspector_address& a, const ipv4or6_inspector_address& b);

// "ipv6 address" as "ipv4or6 address": the same value.
ipv4or6_inspector_address IP6to6Casts(const ipv6_inspector_address& address);
ip_version GetIPVersionOfThis(Of, const ipv4or6_inspector_address& address);
// The IPv4 address 255.255.255.255, which no address phrase accepts.
bool IsLimitedBroadcast(const IPAddressUnified& address);

// Whether the parser may give an address of this class an IPv6 result.
template <class Address>
constexpr bool IsThisResultantAddressIPV6Capable() {
    return !std::is_same_v<Address, ipv4_inspector_address>;
}

// The text as an address of the class: 7 to 31 bytes for "ipv4 address", 2 to 50 for the
// others, parsed by TryUTextToIPAddress; NoSuchObject for text outside the bounds or that is no
// address, for 255.255.255.255, and for an IPv6 result where an IPv4 one is wanted. A dotted
// text gives an IPv4 value for every class.
template <class Address>
Address IPAddressFromInspectorString(const inspector_string& text) {
    constexpr bool ipv6Capable = IsThisResultantAddressIPV6Capable<Address>();
    const std::size_t length = text.Bytes().Size();
    const std::size_t shortest = ipv6Capable ? 2 : 7;
    const std::size_t longest = ipv6Capable ? 50 : 31;
    if (length < shortest || length > longest) throw NoSuchObject();
    const IPAddressUnified parsed = TryUTextToIPAddress(text.Text());
    if (!parsed.IsValid() || IsLimitedBroadcast(parsed)) throw NoSuchObject();
    if (!ipv6Capable && parsed.isIPV6()) throw NoSuchObject();
    return Address(parsed);
}

// The address printed by IPAddressToText in `format`, with the zone when `withZone` is set.
// An IPv4 value prints dotted whatever the format.
template <class Address, enumIPAddressToTextFormat format, bool withZone>
inspector_string AsAStringTemplatedArgs(const Address& address) {
    return AsPlainInspectorString(IPAddressToText(address, false, format, 0, withZone, 0).Bytes());
}

// The IPv4-mapped IPv6 form (::ffff:a.b.c.d) of an IPv4 address.
template <class Address>
Address IP4AddressAsMappedIP6Address(const ipv4_inspector_address& address) {
    IPAddressUnified mapped = address;
    mapped.mapIPV4IntoIPV6();
    return Address(mapped);
}

// The last four of the sixteen bytes as an IPv4 address, whatever the family.
template <class Address>
ipv4_inspector_address IP4Part(Of, const Address& address) {
    const std::uint8_t* bytes = address.AddressBytes().begin();
    return ipv4_inspector_address(IPAddressUnified(bytes[12], bytes[13], bytes[14], bytes[15]));
}

// Group i (0 to 7) of an IPv6 value as 0 to 65535; NoSuchObject for another index or an IPv4
// value.
template <class Address>
integer IP6Hexadecet(const integer& index, Of, const Address& address) {
    const std::int64_t i = index.Value();
    if (i < 0 || i > 7 || !address.isIPV6()) throw NoSuchObject();
    return integer(address.Group(static_cast<std::uint32_t>(i)));
}

// The relations with a string, which is first parsed as an address of the same class (and makes
// the relation fail with NoSuchObject when it is not one); an IPv4-mapped address then meets an
// IPv4 address as its IPv4 form.
template <class Address>
boolean AddressEqualsString(const Address& address, const inspector_string& text) {
    return boolean(address.mappedEQ(IPAddressFromInspectorString<Address>(text)));
}

template <class Address>
boolean StringEqualsAddress(const inspector_string& text, const Address& address) {
    return boolean(IPAddressFromInspectorString<Address>(text).mappedEQ(address));
}

template <class Address>
boolean AddressLessThanString(const Address& address, const inspector_string& text) {
    return boolean(address.mappedLT(IPAddressFromInspectorString<Address>(text)));
}

template <class Address>
boolean StringLessThanAddress(const inspector_string& text, const Address& address) {
    return boolean(IPAddressFromInspectorString<Address>(text).mappedLT(address));
}

template <class Address>
boolean AddressAtMostString(const Address& address, const inspector_string& text) {
    return boolean(!StringLessThanAddress(text, address));
}

template <class Address>
boolean StringAtMostAddress(const inspector_string& text, const Address& address) {
    return boolean(!AddressLessThanString(address, text));
}
