// Digest-algorithm sets and their "micalg" text.
#include "agent/crypto/envelopes/utility/HashAlgorithmStrings.h"

#include "foundation/formats/hashing/HashAlgorithmNames.h"

#include <string_view>

namespace OpenSSLUtility {

HashAlgorithmSet CollectHashAlgorithms(const SignerList& signers) {
    HashAlgorithmSet all;
    for (const Signer& signer : signers)
        all |= signer.second;
    return all;
}

std::string GetHashAlgorithmString(const HashAlgorithmSet& algorithms) {
    static const std::pair<std::int32_t, const char*> named[] = {
        {nidSHA1, "SHA1"}, {nidSHA256, "SHA256"}, {nidSHA384, "SHA384"}};
    std::string text;
    for (const auto& [nid, name] : named) {
        if (!algorithms.Contains(nid)) continue;
        if (!text.empty()) text += ',';
        text += name;
    }
    return text;
}

} // namespace OpenSSLUtility

HashAlgorithmSet GetHashAlgorithmSet(const UStringRef<UTF8>& name) {
    const std::string_view text(reinterpret_cast<const char*>(name.begin()), name.SizeInUnits());
    if (text == "all") return HashAlgorithmSet(nidSHA1, nidSHA256);
    return HashAlgorithmSet(LookupHashAlgorithmNID(name));
}
