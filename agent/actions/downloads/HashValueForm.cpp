// The digest lengths by algorithm name and the check of a hash value's form.
#include "agent/actions/downloads/HashValueForm.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"

#include <cstdint>

namespace {

struct DigestLength {
    std::int32_t nid;
    std::size_t bytes;
};

constexpr DigestLength digestLengths[] = {
    {nidMD5, 16}, {nidSHA1, 20}, {nidSHA224, 28}, {nidSHA256, 32}, {nidSHA384, 48}, {nidSHA512, 64},
};

} // namespace

std::size_t DigestHexDigits(std::string_view algorithm) {
    const std::int32_t nid = LookupHashAlgorithmNID(StdToUTF8Ref(algorithm));
    for (const DigestLength& digest : digestLengths)
        if (digest.nid == nid) return 2 * digest.bytes;
    return 0;
}

bool IsHashValueOfItsDigest(std::string_view algorithm, std::string_view value) {
    const std::size_t digits = DigestHexDigits(algorithm);
    if (digits == 0 || value.size() != digits) return false;
    for (const char c : value)
        if (!Ascii::HexDigits().Contains(static_cast<std::uint8_t>(c))) return false;
    return true;
}
