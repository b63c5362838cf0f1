// CryptoFunctions: the table of crypto-library functions this program calls, one typed pointer
// per function, named exactly as the library's older interface names it (a newer library's
// renamed or replaced functions are bound under these names, CryptoNameMapping.h). What the older
// interface reached only through macros over its structures (a certificate's validity times and
// key algorithm) is bound by the function that replaced the macro (X509_get0_notBefore). A bound
// table (CryptoLibrary.h) has every pointer set; Crypto() (CryptoBinding.h) is the table every
// caller goes through, so a call reads
//
//     Crypto().RAND_bytes(buffer, size)
//
// The list is one macro so that the fields, the binding and the tests can never disagree.
#pragma once

#include "foundation/io/cryptoseam/CryptoTypes.h"

#include <cstddef>

// X(result type, function name, parameter list): every function the binding requires. Adding a
// function the program calls is one line here.
#define ZEL_CRYPTO_FUNCTIONS(X)                                                                    \
    X(int, CRYPTO_num_locks, ())                                                                   \
    X(void, CRYPTO_set_locking_callback, (CryptoLockingCallback*))                                 \
    X(void, CRYPTO_set_id_callback, (CryptoIDCallback*))                                           \
    X(void, CRYPTO_cleanup_all_ex_data, ())                                                        \
    X(void, OPENSSL_add_all_algorithms_noconf, ())                                                 \
    X(const char*, SSLeay_version, (int))                                                          \
    X(int, FIPS_mode, ())                                                                          \
    X(int, FIPS_mode_set, (int))                                                                   \
    X(void, ERR_load_crypto_strings, ())                                                           \
    X(void, ERR_free_strings, ())                                                                  \
    X(void, ERR_remove_state, (unsigned long))                                                     \
    X(void, ERR_clear_error, ())                                                                   \
    X(void, ERR_put_error, (int, int, int, const char*, int))                                      \
    X(void, EVP_cleanup, ())                                                                       \
    X(int, RAND_status, ())                                                                        \
    X(int, RAND_poll, ())                                                                          \
    X(int, ASN1_STRING_set_default_mask_asc, (const char*))                                        \
    X(OPENSSL_STACK*, sk_new_null, ())                                                             \
    X(int, sk_push, (OPENSSL_STACK*, const void*))                                                 \
    X(int, sk_num, (const OPENSSL_STACK*))                                                         \
    X(void*, sk_value, (const OPENSSL_STACK*, int))                                                \
    X(void, sk_pop_free, (OPENSSL_STACK*, void (*)(void*)))                                        \
    X(OPENSSL_STACK*, d2i_ASN1_SET,                                                                \
      (OPENSSL_STACK**, const unsigned char**, long, d2i_of_void*, void (*)(void*), int, int))     \
    X(int, i2d_ASN1_SET, (OPENSSL_STACK*, unsigned char**, i2d_of_void*, int, int, int))           \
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
    X(X509*, d2i_X509, (X509**, const unsigned char**, long))                                      \
    X(int, i2d_X509, (const X509*, unsigned char**))                                               \
    X(int, X509_cmp, (const X509*, const X509*))                                                   \
    X(long, X509_get_version, (const X509*))                                                       \
    X(int, X509_digest, (const X509*, const EVP_MD*, unsigned char*, unsigned int*))               \
    X(ASN1_INTEGER*, X509_get_serialNumber, (X509*))                                               \
    X(X509_NAME*, X509_get_subject_name, (const X509*))                                            \
    X(X509_NAME*, X509_get_issuer_name, (const X509*))                                             \
    X(int, X509_NAME_print_ex, (BIO*, const X509_NAME*, int, unsigned long))                       \
    X(int, X509_get_signature_nid, (const X509*))                                                  \
    X(const ASN1_TIME*, X509_get0_notBefore, (const X509*))                                        \
    X(const ASN1_TIME*, X509_get0_notAfter, (const X509*))                                         \
    X(X509_PUBKEY*, X509_get_X509_PUBKEY, (const X509*))                                           \
    X(int, X509_PUBKEY_get0_param,                                                                 \
      (ASN1_OBJECT**, const unsigned char**, int*, X509_ALGOR**, const X509_PUBKEY*))              \
    X(int, X509_NAME_get_index_by_NID, (const X509_NAME*, int, int))                               \
    X(X509_NAME_ENTRY*, X509_NAME_get_entry, (const X509_NAME*, int))                              \
    X(ASN1_STRING*, X509_NAME_ENTRY_get_data, (const X509_NAME_ENTRY*))                            \
    X(int, ASN1_STRING_print_ex, (BIO*, const ASN1_STRING*, unsigned long))                        \
    X(int, ASN1_STRING_length, (const ASN1_STRING*))                                               \
    X(unsigned char*, ASN1_STRING_data, (ASN1_STRING*))                                            \
    X(int, OBJ_obj2nid, (const ASN1_OBJECT*))                                                      \
    X(ASN1_INTEGER*, ASN1_INTEGER_new, ())                                                         \
    X(void, ASN1_INTEGER_free, (ASN1_INTEGER*))                                                    \
    X(int, ASN1_INTEGER_set, (ASN1_INTEGER*, long))                                                \
    X(long, ASN1_INTEGER_get, (const ASN1_INTEGER*))                                               \
    X(ASN1_INTEGER*, d2i_ASN1_INTEGER, (ASN1_INTEGER**, const unsigned char**, long))              \
    X(int, i2d_ASN1_INTEGER, (const ASN1_INTEGER*, unsigned char**))                               \
    X(BIGNUM*, ASN1_INTEGER_to_BN, (const ASN1_INTEGER*, BIGNUM*))                                 \
    X(char*, BN_bn2hex, (const BIGNUM*))                                                           \
    X(void, BN_free, (BIGNUM*))                                                                    \
    X(const char*, OBJ_nid2ln, (int))

struct CryptoFunctions {
#define ZEL_CRYPTO_FUNCTION_FIELD(result, name, parameters) result(*name) parameters = nullptr;
    ZEL_CRYPTO_FUNCTIONS(ZEL_CRYPTO_FUNCTION_FIELD)
#undef ZEL_CRYPTO_FUNCTION_FIELD

    // Whether the library runs in FIPS mode (non-zero when it does).
    int FIPSMode() const {
        return FIPS_mode();
    }
};
