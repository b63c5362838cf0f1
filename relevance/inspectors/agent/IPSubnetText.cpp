// The CIDR text of an address and its mask.
#include "relevance/inspectors/agent/IPSubnetText.h"

#include "foundation/io/net/IPAddressText.h"
#include "relevance/types/core/StringFunctions.h"

#include <string>

inspector_string IPSubnetInspectorString(const IPAddressUnified& address,
                                         const IPAddressUnified& mask, bool applyMask) {
    const IPAddressUnified shown = applyMask ? address.maskThisAddress(mask, false) : address;
    const std::uint32_t prefixLength = mask.prefixLengthOfMask();
    if (prefixLength > (shown.isIPV6() ? 128u : 32u)) throw SubnetPrefixLengthTooLarge();
    const auto addressText =
        IPAddressToText(shown, false, enumIPAddressToTextFormat::Compressed, 0, false, 0);
    const ConstData text = addressText.Bytes();
    std::string cidr(reinterpret_cast<const char*>(text.begin()), text.Size());
    cidr += '/';
    cidr += std::to_string(prefixLength);
    return AsPlainInspectorString(
        ConstData(reinterpret_cast<const std::uint8_t*>(cidr.data()), cidr.size()));
}
