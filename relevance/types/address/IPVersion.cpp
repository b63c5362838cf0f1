// The ip version values, their text and the family of an address.
#include "relevance/types/address/IPVersion.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

ip_version ip_version::GetIPVersionFromAddress(const IPAddressUnified& address) {
    if (!address.IsValid()) throw NoSuchObject();
    return ip_version(address.isIPV6() ? ipv6 : ipv4);
}

ip_version getIPVersionFromNumber(std::uint64_t number) {
    return ip_version(static_cast<std::uint32_t>(number));
}

inspector_string IPVersionAsString(const ip_version& version) {
    switch (version.Value()) {
    case ip_version::ipv4:
        return AsPlainInspectorString(ConstData("ipv4"));
    case ip_version::ipv6:
        return AsPlainInspectorString(ConstData("ipv6"));
    case ip_version::anyIPVersion:
        return AsPlainInspectorString(ConstData("any ip version"));
    default:
        throw NoSuchObject();
    }
}

boolean operator==(const ip_version& a, const ip_version& b) {
    return boolean(a.Value() == b.Value());
}
