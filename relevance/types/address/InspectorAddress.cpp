// The parts of the address operations that are the same for every address class.
#include "relevance/types/address/InspectorAddress.h"

bool IsLimitedBroadcast(const IPAddressUnified& address) {
    return !address.isIPV6() && address == IPAddressUnified(255, 255, 255, 255);
}

ipv4or6_inspector_address IP6to6Casts(const ipv6_inspector_address& address) {
    return ipv4or6_inspector_address(address);
}

ip_version GetIPVersionOfThis(Of, const ipv4or6_inspector_address& address) {
    return ip_version::GetIPVersionFromAddress(address);
}

boolean operator==(const ipv4or6_inspector_address& a, const ipv4or6_inspector_address& b) {
    return boolean(static_cast<const IPAddressUnified&>(a) == b);
}

boolean operator<(const ipv4or6_inspector_address& a, const ipv4or6_inspector_address& b) {
    return boolean(static_cast<const IPAddressUnified&>(a) < b);
}

boolean operator<=(const ipv4or6_inspector_address& a, const ipv4or6_inspector_address& b) {
    return boolean(!(static_cast<const IPAddressUnified&>(b) < a));
}
