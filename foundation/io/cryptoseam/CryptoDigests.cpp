// The digest descriptors, through the binding.
#include "foundation/io/cryptoseam/CryptoDigests.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"

const EVP_MD* MD5() {
    return Crypto().EVP_md5();
}
const EVP_MD* SHA1() {
    return Crypto().EVP_sha1();
}
const EVP_MD* SHA224() {
    return Crypto().EVP_sha224();
}
const EVP_MD* SHA256() {
    return Crypto().EVP_sha256();
}
const EVP_MD* SHA384() {
    return Crypto().EVP_sha384();
}
const EVP_MD* SHA512() {
    return Crypto().EVP_sha512();
}
