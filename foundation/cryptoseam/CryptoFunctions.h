// CryptoFunctions: the table of crypto-library functions this program calls, one typed pointer
// per function, named exactly as the library names it. A bound table (CryptoLibrary.h) has every
// pointer set; Crypto() (CryptoBinding.h) is the table every caller goes through, so a call reads
//
//     Crypto().RAND_bytes(buffer, size)
//
// The list is one macro so that the fields, the binding and the tests can never disagree.
#pragma once

#include "foundation/cryptoseam/CryptoTypes.h"

#include <cstddef>

// X(result type, function name, parameter list): every function the binding requires.
#define ZEL_CRYPTO_FUNCTIONS(X)                                                                    \
    X(int, RAND_bytes, (unsigned char*, int))                                                      \
    X(unsigned long, ERR_get_error, ())                                                            \
    X(unsigned long, ERR_peek_error, ())                                                           \
    X(void, ERR_error_string_n, (unsigned long, char*, std::size_t))                               \
    X(const char*, ERR_reason_error_string, (unsigned long))                                       \
    X(void, CRYPTO_free, (void*, const char*, int))                                                \
    X(BIO*, BIO_new, (const BIO_METHOD*))                                                          \
    X(BIO*, BIO_new_file, (const char*, const char*))                                              \
    X(void, BIO_free_all, (BIO*))                                                                  \
    X(BIO*, BIO_push, (BIO*, BIO*))                                                                \
    X(const BIO_METHOD*, BIO_f_md, ())                                                             \
    X(const BIO_METHOD*, BIO_s_null, ())                                                           \
    X(const BIO_METHOD*, BIO_s_mem, ())                                                            \
    X(long, BIO_ctrl, (BIO*, int, long, void*))                                                    \
    X(int, BIO_write, (BIO*, const void*, int))                                                    \
    X(int, BIO_gets, (BIO*, char*, int))                                                           \
    X(const EVP_MD*, EVP_md5, ())                                                                  \
    X(const EVP_MD*, EVP_sha1, ())                                                                 \
    X(const EVP_MD*, EVP_sha224, ())                                                               \
    X(const EVP_MD*, EVP_sha256, ())                                                               \
    X(const EVP_MD*, EVP_sha384, ())                                                               \
    X(const EVP_MD*, EVP_sha512, ())                                                               \
    X(int, EVP_MD_type, (const EVP_MD*))                                                           \
    X(X509*, PEM_read_bio_X509, (BIO*, X509**, pem_password_cb*, void*))                           \
    X(void, X509_free, (X509*))                                                                    \
    X(long, X509_get_version, (const X509*))                                                       \
    X(int, X509_digest, (const X509*, const EVP_MD*, unsigned char*, unsigned int*))               \
    X(ASN1_INTEGER*, X509_get_serialNumber, (X509*))                                               \
    X(X509_NAME*, X509_get_subject_name, (const X509*))                                            \
    X(X509_NAME*, X509_get_issuer_name, (const X509*))                                             \
    X(int, X509_NAME_print_ex, (BIO*, const X509_NAME*, int, unsigned long))                       \
    X(int, X509_get_signature_nid, (const X509*))                                                  \
    X(BIGNUM*, ASN1_INTEGER_to_BN, (const ASN1_INTEGER*, BIGNUM*))                                 \
    X(char*, BN_bn2hex, (const BIGNUM*))                                                           \
    X(void, BN_free, (BIGNUM*))                                                                    \
    X(const char*, OBJ_nid2ln, (int))

struct CryptoFunctions {
#define ZEL_CRYPTO_FUNCTION_FIELD(result, name, parameters) result(*name) parameters = nullptr;
    ZEL_CRYPTO_FUNCTIONS(ZEL_CRYPTO_FUNCTION_FIELD)
#undef ZEL_CRYPTO_FUNCTION_FIELD

    // Whether the library runs in FIPS mode. Older libraries answer FIPS_mode(); newer ones
    // EVP_default_properties_is_fips_enabled() of the default context. A bound table has at
    // least one of the two; FIPSMode() asks FIPS_mode first.
    int (*FIPS_mode)() = nullptr;
    int (*EVP_default_properties_is_fips_enabled)(OSSL_LIB_CTX*) = nullptr;

    int FIPSMode() const {
        return FIPS_mode ? FIPS_mode() : EVP_default_properties_is_fips_enabled(nullptr);
    }
};
