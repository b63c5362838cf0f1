// IPSubnetUnified: a subnet as an address, the length of its prefix and the mask of that length
// in the address's family. Made from an address and a prefix length, it checks that the length
// fits the family and, for IPv4, that the address has no host bits.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/net/IPAddressUnified.h"

#include <cstdint>

// A prefix length above 32 for IPv4 or above 128 for IPv6.
class SubnetPrefixLengthTooLarge : public DebuggableException {};
// An IPv4 subnet address with bits set outside its prefix.
class NonCanonicalSubnetAddress : public DebuggableException {};

class IPSubnetUnified {
public:
    // The empty subnet: the missing address, prefix length 0 and its mask.
    IPSubnetUnified();
    // Throws SubnetPrefixLengthTooLarge or NonCanonicalSubnetAddress as above; the host bits
    // of an IPv6 address are not checked.
    IPSubnetUnified(const IPAddressUnified& address, std::uint8_t prefixLength);

    const IPAddressUnified& Address() const { return address_; }
    std::uint8_t PrefixLength() const { return prefixLength_; }
    const IPAddressUnified& Mask() const { return mask_; }

private:
    IPAddressUnified address_;
    std::uint8_t prefixLength_ = 0;
    IPAddressUnified mask_;
};
