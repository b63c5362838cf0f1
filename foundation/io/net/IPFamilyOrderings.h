// IPFamilyOrderings: the address families (AF_INET, AF_INET6) that a resolution tries, in order,
// each at most once and only when the host offers it.
#pragma once

#include "foundation/io/net/OSSocketCapabilities.h"
#include "foundation/io/net/ResolveHostAddressesOrderingMode.h"

#include <cstdint>

class IPFamilyOrderings {
public:
    // No families.
    IPFamilyOrderings() = default;

    // Appends the families of `mode` in its order (IPv4 then IPv6 for any unknown mode), each
    // through addFamily. `capabilities` says which families the host offers.
    void determineIPFamilyOrderings(
        ResolveHostAddressesOrderingMode mode,
        const OSSocketCapabilities& capabilities = theOSSocketCapabilitiesSingleton());
    // Appends `family` unless it is already present or not available.
    void addFamily(int family,
                   const OSSocketCapabilities& capabilities = theOSSocketCapabilitiesSingleton());

    std::uint32_t Count() const { return count_; }
    // The family at `index`; 0 beyond the count.
    int Family(std::uint32_t index) const { return index < count_ ? families_[index] : 0; }

private:
    int families_[2] = {};
    std::uint32_t count_ = 0;
};
