// Subnet texts: the address printer's text, a slash and the decimal prefix length.
#include "relevance/inspectors/subnets/SubnetText.h"

#include <string>

USAsciiStringOfCapacity<68> IPSubnetToText(const IPSubnetUnified& subnet, bool forceIPv6,
                                           enumIPAddressToTextFormat format, std::uint8_t separator,
                                           bool withZone, std::uint8_t zoneSeparator) {
    const auto address =
        IPAddressToText(subnet.Address(), forceIPv6, format, separator, withZone, zoneSeparator);
    const std::string prefix = "/" + std::to_string(subnet.PrefixLength());
    const ConstData pieces[] = {address.Bytes(), ConstData(std::string_view(prefix))};
    return USAsciiStringOfCapacity<68>(ConstDataRopeReference(pieces, pieces + 2));
}

inspector_string IPSubnetInspectorString(const IPAddressUnified& address,
                                         const IPAddressUnified& mask, bool applyMask) {
    const IPAddressUnified subnetAddress =
        applyMask ? address.maskThisAddress(mask, false) : address;
    const std::uint32_t prefixLength = mask.prefixLengthOfMask();
    if (prefixLength > (subnetAddress.isIPV6() ? 128u : 32u)) throw SubnetPrefixLengthTooLarge();
    // The subnet is written as it stands: an address that keeps its host bits is no error here.
    const auto text =
        IPAddressToText(subnetAddress, false, enumIPAddressToTextFormat::Compressed, 0, false, 0);
    const std::string prefix = "/" + std::to_string(prefixLength);
    const ConstData pieces[] = {text.Bytes(), ConstData(std::string_view(prefix))};
    return AsInspectorString(ConstDataRopeReference(pieces, pieces + 2));
}
