// The wake-on-LAN adapter texts that registration reports and stores: "MAC_subnet_address_flag"
// for an IPv4 adapter and "MAC^subnet_flag" for an IPv6 one, with their MAC address and subnet
// readers and the MAC address text form. Each reader throws its own error for a text of the
// wrong shape and lets the address and number readers' errors pass; none returns part of a value.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/bytes/ConstDataOfCapacity.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/net/IPAddressUnified.h"
#include "foundation/io/net/IPSubnetUnified.h"

#include <cstdint>

class NotAWakeOnLANAdapterInfo : public DebuggableException {};
class NotAMACAddress : public DebuggableException {};
class NotAnIPSubnet : public DebuggableException {};

// The six bytes of a hardware address; the first group of the text is the most significant.
struct MACAddress {
    std::uint64_t value = 0;
};

struct WakeOnLANAdapterInfo {
    MACAddress macAddress;
    IPSubnetUnified subnet;
    IPAddressUnified address;
    bool flag = false;
    // False when the subnet field could not be read: the subnet is then the empty one.
    bool subnetValid = false;
};

WakeOnLANAdapterInfo TextToWakeOnLANAdapterInfo(ConstData text);
WakeOnLANAdapterInfo TextToWakeOnLANAdapterInfo(const UStringRef<UTF8>& text);
// Six groups of one or two hexadecimal digits (either case) joined by "-", at most 17 bytes.
MACAddress TextToMACAddress(ConstData text);
MACAddress UTextToMACAddress(const UStringRef<UTF8>& text);
// An address, "/" and a decimal prefix length, at most 60 bytes.
IPSubnetUnified TextToIPSubnet(ConstData text);
IPSubnetUnified UTextToIPSubnet(const UStringRef<UTF8>& text);
// The six bytes, most significant first, as two lower-case hexadecimal digits each, joined by
// "-".
USAsciiStringOfCapacity<17> MACAddressToText(MACAddress address);
