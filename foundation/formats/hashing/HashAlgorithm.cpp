// Mapping the crypto context's algorithm values to the library's digests.
#include "foundation/formats/hashing/HashAlgorithm.h"

#include "foundation/formats/hashing/HashAlgorithmErrors.h"
#include "foundation/io/cryptoseam/CryptoDigests.h"

const EVP_MD* HashAlgorithmDigest(HashAlgorithm::Type type) {
    switch (type) {
    case HashAlgorithm::md5:
        return MD5();
    case HashAlgorithm::sha1:
        return SHA1();
    case HashAlgorithm::sha224:
        return SHA224();
    case HashAlgorithm::sha256:
        return SHA256();
    case HashAlgorithm::sha384:
        return SHA384();
    case HashAlgorithm::sha512:
        return SHA512();
    }
    throw InvalidHashAlgorithm();
}
