// ResolveHostAddressesOrderingMode: which address families a host-name resolution tries, and in
// which order. The agent's setting texts map onto it through SocketHelpers.
#pragma once

enum class ResolveHostAddressesOrderingMode : int {
    IPV4ThenIPV6 = 0, // also the meaning of any value other than the three below
    IPV6ThenIPV4 = 1,
    OnlyIPV6 = 2,
    OnlyIPV4 = 3,
};
