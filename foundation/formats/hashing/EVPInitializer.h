// The crypto library's digest method for each NID of the algorithm table (HashAlgorithmNames.h).
// EVPInitializer::The() holds the process's table, filled from the bound library at its first use.
#pragma once

#include "foundation/io/cryptoseam/CryptoTypes.h"

#include <cstdint>

class EVPInitializer {
public:
    // The process's table. Throws the load errors of the crypto binding at the first call when
    // the library cannot be bound.
    static const EVPInitializer& The();

    // The digest method of the NID; null for a NID outside the table.
    const EVP_MD* Get(std::int32_t nid) const noexcept;

private:
    EVPInitializer();

    const EVP_MD* md5_;
    const EVP_MD* sha1_;
    const EVP_MD* sha224_;
    const EVP_MD* sha256_;
    const EVP_MD* sha384_;
    const EVP_MD* sha512_;
};

// EVPInitializer::The().Get(nid).
const EVP_MD* GetEVP_MD(std::int32_t nid);
