// The text form of a subnet, "address/prefix length", and the same as a relevance string made
// from an address and a mask (the form the registration and adapter inspectors answer with).
#pragma once

#include "foundation/core/bytes/ConstDataOfCapacity.h"
#include "foundation/io/net/IPAddressText.h"
#include "foundation/io/net/IPSubnetUnified.h"
#include "relevance/engine/registry/InspectorString.h"

#include <cstdint>

// IPAddressToText of the subnet's address with the same trailing arguments, "/" and the prefix
// length in decimal. ConstDataCapacityExceeded beyond 68 bytes.
USAsciiStringOfCapacity<68> IPSubnetToText(const IPSubnetUnified& subnet, bool forceIPv6,
                                           enumIPAddressToTextFormat format, std::uint8_t separator,
                                           bool withZone, std::uint8_t zoneSeparator);

// The address (its network part when `applyMask` is set), "/" and the prefix length of `mask`,
// the address in the compressed form. SubnetPrefixLengthTooLarge when that length exceeds the
// address's family (32 or 128).
inspector_string IPSubnetInspectorString(const IPAddressUnified& address,
                                         const IPAddressUnified& mask, bool applyMask);
