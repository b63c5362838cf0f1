// WakeOnLanContext: the network identity the host last registered with, as its wake-on-LAN
// adapter: the subnet text, the MAC address, the address and the subnet. Each operation answers
// false when the host has none (before its first registration, or when what it stored does not
// read).
#pragma once

#include "foundation/core/bytes/ConstDataOfCapacity.h"
#include "foundation/io/net/IPAddressUnified.h"
#include "foundation/io/net/IPSubnetUnified.h"

class WakeOnLanContext {
public:
    virtual ~WakeOnLanContext() = default;

    // The subnet as "address/prefix length".
    virtual bool GetCidrString(USAsciiStringOfCapacity<68>& text) const = 0;
    // Six two-digit hexadecimal groups joined by "-".
    virtual bool GetMacAddress(USAsciiStringOfCapacity<17>& text) const = 0;
    virtual bool GetAddress(IPAddressUnified& address) const = 0;
    virtual bool GetSubnetAddress(IPSubnetUnified& subnet) const = 0;
};
