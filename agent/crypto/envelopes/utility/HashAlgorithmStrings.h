// The digest-algorithm sets that signing uses: the set a configured name stands for, the union
// over signers, and the "micalg" text of a signed message.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/hashing/HashAlgorithmSet.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

#include <string>
#include <utility>
#include <vector>

namespace OpenSSLUtility {

// A signer: its certificate (borrowed) and the digests its key signs with.
using Signer = std::pair<X509*, HashAlgorithmSet>;
using SignerList = std::vector<Signer>;

// The union of the signers' algorithm sets.
HashAlgorithmSet CollectHashAlgorithms(const SignerList& signers);
// The library's short names of SHA-1, SHA-256 and SHA-384, in that order, for those the set
// holds, joined by ","; other algorithms are not named, so the text may be empty.
std::string GetHashAlgorithmString(const HashAlgorithmSet& algorithms);

} // namespace OpenSSLUtility

// "all" (exactly) stands for SHA-1 and SHA-256; any other name for its one algorithm
// (LookupHashAlgorithmNID), an empty set when the name is not known.
HashAlgorithmSet GetHashAlgorithmSet(const UStringRef<UTF8>& name);
