// The kinds of masthead, told by the registrar that certified the signer's site owner, and the
// registrar-name prefixes that identify them.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

#include <cstdint>

enum class MastheadType : std::uint32_t { None = 0, EnterpriseSite = 1, ActionSite = 2 };

// A set of masthead kinds as a bit mask. Consumer (plain site registrations) is accepted by its
// own chain policy; no masthead reader of the agent asks for it.
class MastheadTypeSet {
public:
    static constexpr std::uint32_t enterpriseSite = 1;
    static constexpr std::uint32_t actionSite = 2;
    static constexpr std::uint32_t consumer = 8;

    constexpr MastheadTypeSet() = default;
    constexpr explicit MastheadTypeSet(std::uint32_t bits) : bits_(bits) {}
    // {EnterpriseSite, ActionSite}: what the agent's masthead readers accept.
    static constexpr MastheadTypeSet EnterpriseAndActionSites() {
        return MastheadTypeSet(enterpriseSite | actionSite);
    }

    constexpr bool Holds(std::uint32_t kind) const { return (bits_ & kind) != 0; }
    constexpr std::uint32_t Bits() const { return bits_; }

private:
    std::uint32_t bits_ = 0;
};

// "EnterpriseSite Registrar:" and "ActionSite Registrar:", compared byte for byte with the start
// of the registrar's common name.
ConstData EnterpriseSiteRegistrarName();
ConstData ActionSiteRegistrarName();
// "Test EnterpriseSite Registrar:" and "Test ActionSite Registrar:"; no check consults them.
ConstData TestEnterpriseSiteRegistrarName();
ConstData TestRegistrarName();

// The kind whose prefix begins the registrar's first common name, else None.
MastheadType MastheadTypeOfRegistrar(X509* registrar);
