// Signed digests: the signature of the digest of some bytes under a private key, and its check
// under the public key. AutoEVP_MD_CTX owns the digest context both use.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

// A digest context of the library (EVP_MD_CTX_create), cleaned up and freed on destruction.
// Throws MakeSignedHashFailed when the library cannot make one.
class AutoEVP_MD_CTX {
public:
    AutoEVP_MD_CTX();
    ~AutoEVP_MD_CTX();
    AutoEVP_MD_CTX(const AutoEVP_MD_CTX&) = delete;
    AutoEVP_MD_CTX& operator=(const AutoEVP_MD_CTX&) = delete;

    EVP_MD_CTX* Get() const noexcept { return context_; }

private:
    EVP_MD_CTX* context_;
};

// The largest signature the key makes (EVP_PKEY_size).
unsigned long MaximumSignedHashSize(EVP_PKEY* key);
// Signs the digest of `data` with the key and writes the signature at the buffer's cursor,
// advancing it. Throws MakeSignedHashFailed, writing nothing, when the buffer's room is smaller
// than MaximumSignedHashSize or the library fails.
void MakeSignedHash(Buffer& out, ConstData data, const EVP_MD* digest, EVP_PKEY* key);
// Returns when `signature` signs the digest of `data` under the key; else throws
// VerifySignedHashFailed.
void VerifySignedHash(ConstData data, ConstData signature, const EVP_MD* digest, EVP_PKEY* key);
