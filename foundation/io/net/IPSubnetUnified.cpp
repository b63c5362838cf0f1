// The subnet value and the checks of its constructor.
#include "foundation/io/net/IPSubnetUnified.h"

// Builds the mask from the address, so address_ must be initialized before mask_, then checks the
// arguments.
IPSubnetUnified::IPSubnetUnified() : mask_(address_.createSubnetMask(0)) {}

IPSubnetUnified::IPSubnetUnified(const IPAddressUnified& address, std::uint8_t prefixLength)
    : address_(address), prefixLength_(prefixLength),
      mask_(address.createSubnetMask(prefixLength)) {
    if (prefixLength > (address.isIPV6() ? 128 : 32)) throw SubnetPrefixLengthTooLarge();
    if (address.isIPV6()) return;
    const IPAddressUnified host = address.maskThisAddress(mask_, true);
    if (!host.isAnyAddress()) throw NonCanonicalSubnetAddress();
}
