// HashAlgorithm::Type: the algorithm argument of the crypto inspector context, and the digest of
// the crypto library that each value stands for.
#pragma once

#include "foundation/io/cryptoseam/CryptoTypes.h"

#include <cstdint>

struct HashAlgorithm {
    // Values outside 0 to 5 can arrive from callers; they are refused where they are mapped.
    enum Type : std::int32_t {
        md5 = 0,
        sha1 = 1,
        sha224 = 2,
        sha256 = 3,
        sha384 = 4,
        sha512 = 5,
    };
};

// The library's digest for `type`. Throws InvalidHashAlgorithm for a value outside the table,
// and the load errors of the crypto binding.
const EVP_MD* HashAlgorithmDigest(HashAlgorithm::Type type);
