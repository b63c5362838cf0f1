// ip_version: the relevance "ip version", an address family named by one 32-bit value: 0 ipv4,
// 1 ipv6, 2 any ip version. "ip version" followed by a number keeps the number's low 32 bits, so
// a value may hold any 32-bit number; only the three named ones have a text form.
#pragma once

#include "foundation/io/net/IPAddressUnified.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/core/Boolean.h"

#include <cstdint>

class ip_version {
public:
    static constexpr const char* inspectorTypeName = "ip version";

    enum enumIPVersion : std::uint32_t { ipv4 = 0, ipv6 = 1, anyIPVersion = 2 };

    constexpr explicit ip_version(std::uint32_t value) : value(value) {}

    constexpr std::uint32_t Value() const { return value; }

    // ipv6 for an IPv6 address (IPv4-mapped ones included), ipv4 for an IPv4 address;
    // NoSuchObject for an address that is not valid.
    static ip_version GetIPVersionFromAddress(const IPAddressUnified& address);

private:
    std::uint32_t value;
};

static_assert(sizeof(ip_version) == 4, "an ip version is one 32-bit value");

// The getters of "ipv4", "ipv6" and "any ip version".
template <ip_version::enumIPVersion version>
ip_version getIPVersionOutaTemplate() {
    return ip_version(version);
}

// The low 32 bits of the number, unchecked.
ip_version getIPVersionFromNumber(std::uint64_t number);
// "ipv4", "ipv6" or "any ip version"; NoSuchObject for any other value.
inspector_string IPVersionAsString(const ip_version& version);
boolean operator==(const ip_version& a, const ip_version& b);
