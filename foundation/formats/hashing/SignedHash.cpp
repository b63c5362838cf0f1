// Signing and checking digests with a key. The library of this build signs with the context's
// digest whatever the key type, so no DSA or EC digest method is swapped in.
#include "foundation/formats/hashing/SignedHash.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"

namespace {

template <class Failure>
void Digest(const AutoEVP_MD_CTX& context, ConstData data, const EVP_MD* digest) {
    const CryptoFunctions& crypto = Crypto();
    if (!crypto.EVP_DigestInit_ex(context.Get(), digest, nullptr)) throw Failure();
    if (!crypto.EVP_DigestUpdate(context.Get(), data.Start(), data.Size())) throw Failure();
}

} // namespace

AutoEVP_MD_CTX::AutoEVP_MD_CTX() : context_(Crypto().EVP_MD_CTX_create()) {
    if (!context_) throw MakeSignedHashFailed();
}

AutoEVP_MD_CTX::~AutoEVP_MD_CTX() {
    try {
        Crypto().EVP_MD_CTX_destroy(context_);
    } catch (...) {
    }
}

unsigned long MaximumSignedHashSize(EVP_PKEY* key) {
    const int size = Crypto().EVP_PKEY_size(key);
    return size > 0 ? static_cast<unsigned long>(size) : 0;
}

void MakeSignedHash(Buffer& out, ConstData data, const EVP_MD* digest, EVP_PKEY* key) {
    if (out.RoomSize() < MaximumSignedHashSize(key)) throw MakeSignedHashFailed();
    AutoEVP_MD_CTX context;
    Digest<MakeSignedHashFailed>(context, data, digest);
    unsigned int length = out.RoomSize();
    if (!Crypto().EVP_SignFinal(context.Get(), out.Cursor(), &length, key))
        throw MakeSignedHashFailed();
    out.Advance(length);
}

void VerifySignedHash(ConstData data, ConstData signature, const EVP_MD* digest, EVP_PKEY* key) {
    AutoEVP_MD_CTX context;
    Digest<VerifySignedHashFailed>(context, data, digest);
    if (Crypto().EVP_VerifyFinal(context.Get(), signature.Start(), signature.Size(), key) != 1)
        throw VerifySignedHashFailed();
}
