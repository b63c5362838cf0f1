// Subnets as text: an address, "/" and the prefix length of its mask (10.1.2.0/24, fd00::/64), as
// a relevance string.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/net/IPAddressUnified.h"
#include "relevance/engine/registry/InspectorString.h"

// A mask with more leading one bits than its address's family has.
class SubnetPrefixLengthTooLarge : public DebuggableException {};

// The address (masked with `mask` first when `applyMask` is set) in its compressed text form,
// "/" and the prefix length of `mask`. Throws SubnetPrefixLengthTooLarge when that length is above
// 32 for an IPv4 address or above 128 for an IPv6 one.
inspector_string IPSubnetInspectorString(const IPAddressUnified& address,
                                         const IPAddressUnified& mask, bool applyMask);
