// Name normalisation and equality of IANANamedTextEncoding. The alias table maps lower-case
// aliases of US-ASCII and ISO-8859-1 to their canonical lower-case names; it is a token table,
// sorted bytewise and searched by bisection, whose default is null (no alias).
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/TokenTable.h"

#include <cstdint>

namespace {

constexpr TokenTableAssociation<const char*> renamings[] = {
    {"ansi_x3.4-1968", "us-ascii"},
    {"ansi_x3.4-1986", "us-ascii"},
    {"ascii", "us-ascii"},
    {"cp367", "us-ascii"},
    {"cp819", "iso-8859-1"},
    {"csascii", "us-ascii"},
    {"csisolatin1", "iso-8859-1"},
    {"ibm367", "us-ascii"},
    {"ibm819", "iso-8859-1"},
    {"iso-ir-100", "iso-8859-1"},
    {"iso-ir-6", "us-ascii"},
    {"iso646-us", "us-ascii"},
    {"iso_646.irv:1991", "us-ascii"},
    {"iso_8859-1", "iso-8859-1"},
    {"iso_8859-1:1987", "iso-8859-1"},
    {"l1", "iso-8859-1"},
    {"latin1", "iso-8859-1"},
    {"us", "us-ascii"},
    {nullptr, nullptr},
};

// The canonical name of a lower-case alias, or null.
const char* CanonicalNameOf(ConstData lowercaseName) {
    static constexpr TokenTable<const char*> aliases(renamings);
    return aliases[lowercaseName];
}

} // namespace

IANANamedTextEncoding::IANANamedTextEncoding(const char* name)
    : IANANamedTextEncoding(ConstData(ConstCString(name))) {}

IANANamedTextEncoding::IANANamedTextEncoding(const std::string& name)
    : IANANamedTextEncoding(ConstData(name)) {}

IANANamedTextEncoding NormalizeIANAEncoding(const IANANamedTextEncoding& encoding) {
    std::uint8_t lowered[IANANamedTextEncoding::capacity];
    const ConstData name = encoding.Name();
    Ascii::LowerCase(name, Data(lowered, name.Size()));
    const ConstData lowercaseName(lowered, name.Size());
    if (const char* canonical = CanonicalNameOf(lowercaseName)) {
        return IANANamedTextEncoding(canonical);
    }
    return IANANamedTextEncoding(lowercaseName);
}

bool operator==(const IANANamedTextEncoding& a, const IANANamedTextEncoding& b) {
    return Ascii::EqualIgnoringCase(NormalizeIANAEncoding(a).Name(),
                                    NormalizeIANAEncoding(b).Name());
}
