// The digest methods of the algorithm table, bound once per process.
#include "foundation/formats/hashing/EVPInitializer.h"

#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/io/cryptoseam/CryptoDigests.h"

EVPInitializer::EVPInitializer()
    : md5_(MD5()), sha1_(SHA1()), sha224_(SHA224()), sha256_(SHA256()), sha384_(SHA384()),
      sha512_(SHA512()) {}

const EVPInitializer& EVPInitializer::The() {
    static const EVPInitializer table;
    return table;
}

const EVP_MD* EVPInitializer::Get(std::int32_t nid) const noexcept {
    switch (nid) {
    case nidMD5:
        return md5_;
    case nidSHA1:
        return sha1_;
    case nidSHA224:
        return sha224_;
    case nidSHA256:
        return sha256_;
    case nidSHA384:
        return sha384_;
    case nidSHA512:
        return sha512_;
    default:
        return nullptr;
    }
}

const EVP_MD* GetEVP_MD(std::int32_t nid) {
    return EVPInitializer::The().Get(nid);
}
