// The family orderings of the resolution modes.
#include "foundation/io/net/IPFamilyOrderings.h"

#include <sys/socket.h>

#include <algorithm>

// Turns a mode into a list of families by calling addFamily in order of preference. Families the
// host lacks are skipped, so the list can end up empty. Nothing is cleared first: a second call
// keeps the earlier families in front.
void IPFamilyOrderings::determineIPFamilyOrderings(ResolveHostAddressesOrderingMode mode,
                                                   const OSSocketCapabilities& capabilities) {
    switch (mode) {
    case ResolveHostAddressesOrderingMode::IPV6ThenIPV4:
        addFamily(AF_INET6, capabilities);
        addFamily(AF_INET, capabilities);
        return;
    case ResolveHostAddressesOrderingMode::OnlyIPV6:
        addFamily(AF_INET6, capabilities);
        return;
    case ResolveHostAddressesOrderingMode::OnlyIPV4:
        addFamily(AF_INET, capabilities);
        return;
    default:
        addFamily(AF_INET, capabilities);
        addFamily(AF_INET6, capabilities);
        return;
    }
}

void IPFamilyOrderings::addFamily(int family, const OSSocketCapabilities& capabilities) {
    // For AF_INET and AF_INET6 this check also keeps count_ within the two slots when a mode is
    // applied again.
    if (std::find(families_, families_ + count_, family) != families_ + count_) return;
    if (!capabilities.IsProtocolFamilyAvailable(family)) return;
    families_[count_++] = family;
}
