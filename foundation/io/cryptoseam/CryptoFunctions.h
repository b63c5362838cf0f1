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
#include <cstdint>
#include <ctime>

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
    X(int, BIO_free, (BIO*))                                                                       \
    X(BIO*, BIO_push, (BIO*, BIO*))                                                                \
    X(BIO*, BIO_pop, (BIO*))                                                                       \
    X(BIO*, BIO_new_mem_buf, (const void*, int))                                                   \
    X(int, BIO_read, (BIO*, void*, int))                                                           \
    X(int, BIO_puts, (BIO*, const char*))                                                          \
    X(BIO_METHOD*, BIO_meth_new, (int, const char*))                                               \
    X(int, BIO_meth_set_write, (BIO_METHOD*, int (*)(BIO*, const char*, int)))                     \
    X(int, BIO_meth_set_read, (BIO_METHOD*, int (*)(BIO*, char*, int)))                            \
    X(int, BIO_meth_set_puts, (BIO_METHOD*, int (*)(BIO*, const char*)))                           \
    X(int, BIO_meth_set_ctrl, (BIO_METHOD*, long (*)(BIO*, int, long, void*)))                     \
    X(int, BIO_meth_set_destroy, (BIO_METHOD*, int (*)(BIO*)))                                     \
    X(void, BIO_set_data, (BIO*, void*))                                                           \
    X(void*, BIO_get_data, (BIO*))                                                                 \
    X(void, BIO_set_init, (BIO*, int))                                                             \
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
    X(X509_CRL*, PEM_read_bio_X509_CRL, (BIO*, X509_CRL**, pem_password_cb*, void*))               \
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
    X(BIGNUM*, BN_new, ())                                                                         \
    X(BIGNUM*, BN_dup, (const BIGNUM*))                                                            \
    X(int, BN_set_word, (BIGNUM*, unsigned long))                                                  \
    X(int, BN_num_bits, (const BIGNUM*))                                                           \
    X(DH*, DH_new, ())                                                                             \
    X(DH*, DH_new_by_nid, (int))                                                                   \
    X(void, DH_free, (DH*))                                                                        \
    X(int, DH_set0_pqg, (DH*, BIGNUM*, BIGNUM*, BIGNUM*))                                          \
    X(const BIGNUM*, DH_get0_p, (const DH*))                                                       \
    X(const BIGNUM*, DH_get0_q, (const DH*))                                                       \
    X(const BIGNUM*, DH_get0_g, (const DH*))                                                       \
    X(EVP_PKEY*, EVP_PKEY_new, ())                                                                 \
    X(void, EVP_PKEY_free, (EVP_PKEY*))                                                            \
    X(int, EVP_PKEY_assign, (EVP_PKEY*, int, void*))                                               \
    X(int, EVP_PKEY_size, (const EVP_PKEY*))                                                       \
    X(int, EVP_PKEY_id, (const EVP_PKEY*))                                                         \
    X(RSA*, RSA_generate_key, (int, unsigned long, RSAGenerateCallback*, void*))                   \
    X(EVP_PKEY*, X509_get_pubkey, (X509*))                                                         \
    X(EVP_PKEY*, PEM_read_bio_PrivateKey, (BIO*, EVP_PKEY**, pem_password_cb*, void*))             \
    X(int, PEM_write_bio_PKCS8PrivateKey,                                                          \
      (BIO*, const EVP_PKEY*, const EVP_CIPHER*, const char*, int, pem_password_cb*, void*))       \
    X(EVP_PKEY*, PEM_read_bio_PUBKEY, (BIO*, EVP_PKEY**, pem_password_cb*, void*))                 \
    X(int, PEM_write_bio_PUBKEY, (BIO*, const EVP_PKEY*))                                          \
    X(void*, ASN1_dup, (i2d_of_void*, d2i_of_void*, const void*))                                  \
    X(int, i2d_PrivateKey, (const EVP_PKEY*, unsigned char**))                                     \
    X(EVP_PKEY*, d2i_AutoPrivateKey, (EVP_PKEY**, const unsigned char**, long))                    \
    X(const EVP_CIPHER*, EVP_aes_256_cbc, ())                                                      \
    X(int, EVP_CIPHER_key_length, (const EVP_CIPHER*))                                             \
    X(int, EVP_CIPHER_iv_length, (const EVP_CIPHER*))                                              \
    X(const BIO_METHOD*, BIO_f_cipher, ())                                                         \
    X(int, BIO_set_cipher,                                                                         \
      (BIO*, const EVP_CIPHER*, const unsigned char*, const unsigned char*, int))                  \
    X(EVP_MD_CTX*, EVP_MD_CTX_create, ())                                                          \
    X(void, EVP_MD_CTX_destroy, (EVP_MD_CTX*))                                                     \
    X(int, EVP_DigestInit_ex, (EVP_MD_CTX*, const EVP_MD*, ENGINE*))                               \
    X(int, EVP_DigestUpdate, (EVP_MD_CTX*, const void*, std::size_t))                              \
    X(int, EVP_SignFinal, (EVP_MD_CTX*, unsigned char*, unsigned int*, EVP_PKEY*))                 \
    X(int, EVP_VerifyFinal, (EVP_MD_CTX*, const unsigned char*, unsigned int, EVP_PKEY*))          \
    X(ASN1_OCTET_STRING*, ASN1_OCTET_STRING_new, ())                                               \
    X(void, ASN1_OCTET_STRING_free, (ASN1_OCTET_STRING*))                                          \
    X(ASN1_OCTET_STRING*, ASN1_OCTET_STRING_dup, (const ASN1_OCTET_STRING*))                       \
    X(int, ASN1_OCTET_STRING_set, (ASN1_OCTET_STRING*, const unsigned char*, int))                 \
    X(int, ASN1_OCTET_STRING_cmp, (const ASN1_OCTET_STRING*, const ASN1_OCTET_STRING*))            \
    X(int, ASN1_STRING_type, (const ASN1_STRING*))                                                 \
    X(ASN1_STRING*, ASN1_STRING_type_new, (int))                                                   \
    X(int, ASN1_STRING_set, (ASN1_STRING*, const void*, int))                                      \
    X(int, ASN1_STRING_to_UTF8, (unsigned char**, const ASN1_STRING*))                             \
    X(ASN1_TIME*, X509_gmtime_adj, (ASN1_TIME*, long))                                             \
    X(ASN1_TIME*, ASN1_TIME_set, (ASN1_TIME*, std::time_t))                                        \
    X(void, ASN1_UTCTIME_free, (ASN1_TIME*))                                                       \
    X(X509_ATTRIBUTE*, X509_ATTRIBUTE_new, ())                                                     \
    X(void, X509_ATTRIBUTE_free, (X509_ATTRIBUTE*))                                                \
    X(X509_ATTRIBUTE*, X509_ATTRIBUTE_create, (int, int, void*))                                   \
    X(X509_ATTRIBUTE*, X509_ATTRIBUTE_dup, (const X509_ATTRIBUTE*))                                \
    X(int, i2d_X509_ATTRIBUTE, (const X509_ATTRIBUTE*, unsigned char**))                           \
    X(ASN1_OBJECT*, OBJ_nid2obj, (int))                                                            \
    X(int, OBJ_cmp, (const ASN1_OBJECT*, const ASN1_OBJECT*))                                      \
    X(int, ASN1_INTEGER_cmp, (const ASN1_INTEGER*, const ASN1_INTEGER*))                           \
    X(int, OBJ_new_nid, (int))                                                                     \
    X(int, OBJ_add_object, (const ASN1_OBJECT*))                                                   \
    X(ASN1_OBJECT*, ASN1_OBJECT_create, (int, unsigned char*, int, const char*, const char*))      \
    X(int, i2d_ASN1_OBJECT, (const ASN1_OBJECT*, unsigned char**))                                 \
    X(ASN1_TYPE*, PKCS7_get_signed_attribute, (const PKCS7_SIGNER_INFO*, int))                     \
    X(int, ASN1_TYPE_get, (const ASN1_TYPE*))                                                      \
    X(int, i2d_ASN1_TYPE, (const ASN1_TYPE*, unsigned char**))                                     \
    X(int, ASN1_TYPE_get_octetstring, (const ASN1_TYPE*, unsigned char*, int))                     \
    X(PKCS7_SIGNER_INFO*, PKCS7_SIGNER_INFO_new, ())                                               \
    X(void, PKCS7_SIGNER_INFO_free, (PKCS7_SIGNER_INFO*))                                          \
    X(int, PKCS7_set_signed_attributes, (PKCS7_SIGNER_INFO*, OPENSSL_STACK*))                      \
    X(int, X509_CRL_get_ext_count, (const X509_CRL*))                                              \
    X(X509_EXTENSION*, X509_CRL_get_ext, (const X509_CRL*, int))                                   \
    X(X509_EXTENSION*, X509_CRL_delete_ext, (X509_CRL*, int))                                      \
    X(ASN1_OBJECT*, X509_EXTENSION_get_object, (X509_EXTENSION*))                                  \
    X(ASN1_VALUE*, ASN1_item_new, (const ASN1_ITEM*))                                              \
    X(void, ASN1_item_free, (ASN1_VALUE*, const ASN1_ITEM*))                                       \
    X(ASN1_VALUE*, ASN1_item_d2i, (ASN1_VALUE**, const unsigned char**, long, const ASN1_ITEM*))   \
    X(int, ASN1_item_i2d, (const ASN1_VALUE*, unsigned char**, const ASN1_ITEM*))                  \
    X(const ASN1_ITEM*, ASN1_INTEGER_it, ())                                                       \
    X(const ASN1_ITEM*, X509_ALGOR_it, ())                                                         \
    X(const ASN1_ITEM*, X509_NAME_it, ())                                                          \
    X(const ASN1_ITEM*, ASN1_TIME_it, ())                                                          \
    X(const ASN1_ITEM*, X509_REVOKED_it, ())                                                       \
    X(const ASN1_ITEM*, X509_EXTENSION_it, ())                                                     \
    X(void*, X509V3_get_d2i, (const OPENSSL_STACK*, int, int*, int*))                              \
    X(OPENSSL_STACK*, X509v3_add_ext, (OPENSSL_STACK**, X509_EXTENSION*, int))                     \
    X(int, X509v3_get_ext_by_critical, (const OPENSSL_STACK*, int, int))                           \
    X(X509_VERIFY_PARAM*, X509_STORE_get0_param, (const X509_STORE*))                              \
    X(X509_LOOKUP*, X509_STORE_add_lookup, (X509_STORE*, X509_LOOKUP_METHOD*))                     \
    X(X509_LOOKUP_METHOD*, X509_LOOKUP_file, ())                                                   \
    X(X509_LOOKUP_METHOD*, X509_LOOKUP_hash_dir, ())                                               \
    X(X509StoreVerify*, X509_STORE_get_verify, (const X509_STORE*))                                \
    X(void, X509_STORE_set_verify, (X509_STORE*, X509StoreVerify*))                                \
    X(X509VerifyCallback*, X509_STORE_get_verify_cb, (const X509_STORE*))                          \
    X(X509StoreGetIssuer*, X509_STORE_get_get_issuer, (const X509_STORE*))                         \
    X(void, X509_STORE_set_get_issuer, (X509_STORE*, X509StoreGetIssuer*))                         \
    X(X509StoreCheckIssued*, X509_STORE_get_check_issued, (const X509_STORE*))                     \
    X(X509StoreVerify*, X509_STORE_get_check_revocation, (const X509_STORE*))                      \
    X(void, X509_STORE_set_check_revocation, (X509_STORE*, X509StoreVerify*))                      \
    X(X509StoreGetCRL*, X509_STORE_get_get_crl, (const X509_STORE*))                               \
    X(void, X509_STORE_set_get_crl, (X509_STORE*, X509StoreGetCRL*))                               \
    X(X509StoreCheckCRL*, X509_STORE_get_check_crl, (const X509_STORE*))                           \
    X(void, X509_STORE_set_check_crl, (X509_STORE*, X509StoreCheckCRL*))                           \
    X(X509StoreCertCRL*, X509_STORE_get_cert_crl, (const X509_STORE*))                             \
    X(void, X509_STORE_set_cert_crl, (X509_STORE*, X509StoreCertCRL*))                             \
    X(X509StoreCleanup*, X509_STORE_get_cleanup, (const X509_STORE*))                              \
    X(void, X509_STORE_set_cleanup, (X509_STORE*, X509StoreCleanup*))                              \
    X(X509_VERIFY_PARAM*, X509_VERIFY_PARAM_new, ())                                               \
    X(void, X509_VERIFY_PARAM_free, (X509_VERIFY_PARAM*))                                          \
    X(int, X509_VERIFY_PARAM_set_depth, (X509_VERIFY_PARAM*, int))                                 \
    X(int, X509_VERIFY_PARAM_get_depth, (const X509_VERIFY_PARAM*))                                \
    X(const ASN1_OCTET_STRING*, X509_get0_authority_key_id, (X509*))                               \
    X(X509*, X509_new, ())                                                                         \
    X(X509*, X509_dup, (const X509*))                                                              \
    X(int, X509_set_version, (X509*, long))                                                        \
    X(int, X509_set_serialNumber, (X509*, ASN1_INTEGER*))                                          \
    X(int, X509_set_issuer_name, (X509*, const X509_NAME*))                                        \
    X(int, X509_set_subject_name, (X509*, const X509_NAME*))                                       \
    X(int, X509_set_notBefore, (X509*, const ASN1_TIME*))                                          \
    X(int, X509_set_notAfter, (X509*, const ASN1_TIME*))                                           \
    X(int, X509_set_pubkey, (X509*, EVP_PKEY*))                                                    \
    X(void*, X509_get_ext_d2i, (const X509*, int, int*, int*))                                     \
    X(void, GENERAL_NAMES_free, (GENERAL_NAMES*))                                                  \
    X(void, GENERAL_NAME_free, (GENERAL_NAME*))                                                    \
    X(GENERAL_NAME*, GENERAL_NAME_new, ())                                                         \
    X(int, X509_check_purpose, (X509*, int, int))                                                  \
    X(const ASN1_OCTET_STRING*, X509_get0_subject_key_id, (X509*))                                 \
    X(std::uint32_t, X509_get_key_usage, (X509*))                                                  \
    X(int, i2d_X509_PUBKEY, (const X509_PUBKEY*, unsigned char**))                                 \
    X(int, X509_NAME_cmp, (const X509_NAME*, const X509_NAME*))                                    \
    X(int, X509_add_ext, (X509*, X509_EXTENSION*, int))                                            \
    X(X509_EXTENSION*, X509V3_EXT_i2d, (int, int, void*))                                          \
    X(void, X509_EXTENSION_free, (X509_EXTENSION*))                                                \
    X(X509_EXTENSION*, X509_EXTENSION_dup, (const X509_EXTENSION*))                                \
    X(int, X509V3_EXT_add, (X509V3_EXT_METHOD*))                                                   \
    X(AUTHORITY_KEYID*, AUTHORITY_KEYID_new, ())                                                   \
    X(void, AUTHORITY_KEYID_free, (AUTHORITY_KEYID*))                                              \
    X(ASN1_BIT_STRING*, ASN1_BIT_STRING_new, ())                                                   \
    X(void, ASN1_BIT_STRING_free, (ASN1_BIT_STRING*))                                              \
    X(int, ASN1_BIT_STRING_set_bit, (ASN1_BIT_STRING*, int, int))                                  \
    X(int, ASN1_BIT_STRING_get_bit, (const ASN1_BIT_STRING*, int))                                 \
    X(X509_NAME*, X509_NAME_new, ())                                                               \
    X(void, X509_NAME_free, (X509_NAME*))                                                          \
    X(X509_NAME*, X509_NAME_dup, (const X509_NAME*))                                               \
    X(int, X509_NAME_entry_count, (const X509_NAME*))                                              \
    X(ASN1_OBJECT*, X509_NAME_ENTRY_get_object, (const X509_NAME_ENTRY*))                          \
    X(int, X509_NAME_ENTRY_set, (const X509_NAME_ENTRY*))                                          \
    X(int, X509_NAME_add_entry_by_NID,                                                             \
      (X509_NAME*, int, int, const unsigned char*, int, int, int))                                 \
    X(int, X509_sign, (X509*, EVP_PKEY*, const EVP_MD*))                                           \
    X(int, X509_verify, (X509*, EVP_PKEY*))                                                        \
    X(int, X509_check_private_key, (const X509*, const EVP_PKEY*))                                 \
    X(int, PEM_write_bio_X509, (BIO*, const X509*))                                                \
    X(int, PEM_write_bio_X509_CRL, (BIO*, const X509_CRL*))                                        \
    X(int, X509_print_ex, (BIO*, X509*, unsigned long, unsigned long))                             \
    X(RSA*, EVP_PKEY_get1_RSA, (EVP_PKEY*))                                                        \
    X(int, RSA_size, (const RSA*))                                                                 \
    X(int, RSA_public_encrypt, (int, const unsigned char*, unsigned char*, RSA*, int))             \
    X(int, RSA_private_decrypt, (int, const unsigned char*, unsigned char*, RSA*, int))            \
    X(void, RSA_free, (RSA*))                                                                      \
    X(int, X509_check_issued, (X509*, X509*))                                                      \
    X(const GENERAL_NAMES*, X509_get0_authority_issuer, (X509*))                                   \
    X(int, X509_OBJECT_get_type, (const X509_OBJECT*))                                             \
    X(X509*, X509_OBJECT_get0_X509, (const X509_OBJECT*))                                          \
    X(X509_CRL*, X509_OBJECT_get0_X509_CRL, (const X509_OBJECT*))                                  \
    X(int, X509_CRL_cmp, (const X509_CRL*, const X509_CRL*))                                       \
    X(X509_VERIFY_PARAM*, X509_STORE_CTX_get0_param, (const X509_STORE_CTX*))                      \
    X(unsigned long, X509_VERIFY_PARAM_get_flags, (const X509_VERIFY_PARAM*))                      \
    X(void, X509_STORE_CTX_set_error, (X509_STORE_CTX*, int))                                      \
    X(int, X509_STORE_CTX_get_error, (const X509_STORE_CTX*))                                      \
    X(int, X509_STORE_CTX_get_error_depth, (const X509_STORE_CTX*))                                \
    X(void, X509_STORE_CTX_set_current_cert, (X509_STORE_CTX*, X509*))                             \
    X(X509VerifyCallback*, X509_STORE_CTX_get_verify_cb, (const X509_STORE_CTX*))                  \
    X(void, X509_STORE_set_check_issued, (X509_STORE*, X509StoreCheckIssued*))                     \
    X(X509_STORE*, X509_STORE_new, ())                                                             \
    X(void, X509_STORE_free, (X509_STORE*))                                                        \
    X(int, X509_STORE_add_cert, (X509_STORE*, X509*))                                              \
    X(X509_STORE_CTX*, X509_STORE_CTX_new, ())                                                     \
    X(void, X509_STORE_CTX_free, (X509_STORE_CTX*))                                                \
    X(int, X509_STORE_CTX_init, (X509_STORE_CTX*, X509_STORE*, X509*, OPENSSL_STACK*))             \
    X(int, X509_verify_cert, (X509_STORE_CTX*))                                                    \
    X(OPENSSL_STACK*, X509_STORE_get0_objects, (const X509_STORE*))                                \
    X(void*, sk_set_cmp_func, (OPENSSL_STACK*, int (*)(const void*, const void*)))                 \
    X(const char*, OBJ_nid2ln, (int))                                                              \
    X(void*, sk_pop, (OPENSSL_STACK*))                                                             \
    X(void*, sk_shift, (OPENSSL_STACK*))                                                           \
    X(int, sk_unshift, (OPENSSL_STACK*, const void*))                                              \
    X(void*, sk_set, (OPENSSL_STACK*, int, const void*))                                           \
    X(void, sk_free, (OPENSSL_STACK*))                                                             \
    X(int, X509_up_ref, (X509*))                                                                   \
    X(X509*, X509_find_by_issuer_and_serial, (OPENSSL_STACK*, X509_NAME*, ASN1_INTEGER*))          \
    X(int, X509_STORE_add_crl, (X509_STORE*, X509_CRL*))                                           \
    X(X509_OBJECT*, X509_OBJECT_new, ())                                                           \
    X(void, X509_OBJECT_free, (X509_OBJECT*))                                                      \
    X(int, X509_OBJECT_set1_X509, (X509_OBJECT*, X509*))                                           \
    X(X509_OBJECT*, X509_OBJECT_retrieve_match, (OPENSSL_STACK*, X509_OBJECT*))                    \
    X(int, X509_STORE_set1_param, (X509_STORE*, const X509_VERIFY_PARAM*))                         \
    X(int, X509_STORE_CTX_set_purpose, (X509_STORE_CTX*, int))                                     \
    X(OPENSSL_STACK*, X509_STORE_CTX_get1_chain, (const X509_STORE_CTX*))                          \
    X(X509*, X509_STORE_CTX_get_current_cert, (const X509_STORE_CTX*))                             \
    X(void*, X509_STORE_CTX_get_ex_data, (const X509_STORE_CTX*, int))                             \
    X(int, CRYPTO_get_ex_new_index, (int, long, void*, void (*)(), void (*)(), void (*)()))        \
    X(int, X509_VERIFY_PARAM_set1_ip_asc, (X509_VERIFY_PARAM*, const char*))                       \
    X(int, X509_VERIFY_PARAM_set1_host, (X509_VERIFY_PARAM*, const char*, std::size_t))            \
    X(void, X509_STORE_set_verify_cb, (X509_STORE*, X509VerifyCallback*))                          \
    X(void, X509_STORE_CTX_cleanup, (X509_STORE_CTX*))                                             \
    X(int, X509_get_ext_by_OBJ, (const X509*, const ASN1_OBJECT*, int))                            \
    X(X509_EXTENSION*, X509_get_ext, (const X509*, int))                                           \
    X(ASN1_OCTET_STRING*, X509_EXTENSION_get_data, (X509_EXTENSION*))                              \
    X(ASN1_OBJECT*, OBJ_txt2obj, (const char*, int))                                               \
    X(void, ASN1_OBJECT_free, (ASN1_OBJECT*))                                                      \
    X(X509_EXTENSION*, X509_EXTENSION_create_by_OBJ,                                               \
      (X509_EXTENSION**, const ASN1_OBJECT*, int, ASN1_OCTET_STRING*))                             \
    X(PKCS7*, PKCS7_new, ())                                                                       \
    X(void, PKCS7_free, (PKCS7*))                                                                  \
    X(PKCS7*, PKCS7_dup, (PKCS7*))                                                                 \
    X(int, PKCS7_content_new, (PKCS7*, int))                                                       \
    X(OPENSSL_STACK*, PKCS7_get0_signers, (PKCS7*, OPENSSL_STACK*, int))                           \
    X(int, PKCS7_set_type, (PKCS7*, int))                                                          \
    X(long, PKCS7_ctrl, (PKCS7*, int, long, char*))                                                \
    X(int, PKCS7_add_certificate, (PKCS7*, X509*))                                                 \
    X(int, PKCS7_add_crl, (PKCS7*, X509_CRL*))                                                     \
    X(int, SMIME_write_PKCS7, (BIO*, PKCS7*, BIO*, int))                                           \
    X(PKCS7*, d2i_PKCS7_bio, (BIO*, PKCS7**))                                                      \
    X(int, i2d_PKCS7_bio, (BIO*, PKCS7*))                                                          \
    X(int, PKCS7_signatureVerify, (BIO*, PKCS7*, PKCS7_SIGNER_INFO*, X509*))                       \
    X(int, PKCS7_set_cipher, (PKCS7*, const EVP_CIPHER*))                                          \
    X(PKCS7_RECIP_INFO*, PKCS7_add_recipient, (PKCS7*, X509*))                                     \
    X(int, PKCS7_add_signer, (PKCS7*, PKCS7_SIGNER_INFO*))                                         \
    X(int, PKCS7_SIGNER_INFO_set, (PKCS7_SIGNER_INFO*, X509*, EVP_PKEY*, const EVP_MD*))           \
    X(BIO*, PKCS7_dataInit, (PKCS7*, BIO*))                                                        \
    X(BIO*, PKCS7_dataDecode, (PKCS7*, EVP_PKEY*, BIO*, X509*))                                    \
    X(int, PKCS7_dataFinal, (PKCS7*, BIO*))                                                        \
    X(int, PKCS7_add_signed_attribute, (PKCS7_SIGNER_INFO*, int, int, void*))                      \
    X(ASN1_OBJECT*, X509_ATTRIBUTE_get0_object, (X509_ATTRIBUTE*))                                 \
    X(void, X509_ALGOR_get0, (const ASN1_OBJECT**, int*, const void**, const X509_ALGOR*))         \
    X(const EVP_MD*, EVP_get_digestbyname, (const char*))                                          \
    X(X509_CRL*, X509_CRL_new, ())                                                                 \
    X(void, X509_CRL_free, (X509_CRL*))                                                            \
    X(X509_CRL*, X509_CRL_dup, (X509_CRL*))                                                        \
    X(void*, sk_delete_ptr, (OPENSSL_STACK*, const void*))                                         \
    X(int, X509_CRL_set_issuer_name, (X509_CRL*, X509_NAME*))                                      \
    X(int, X509_CRL_set1_lastUpdate, (X509_CRL*, const ASN1_TIME*))                                \
    X(X509_REVOKED*, X509_REVOKED_new, ())                                                         \
    X(void, X509_REVOKED_free, (X509_REVOKED*))                                                    \
    X(int, X509_REVOKED_set_serialNumber, (X509_REVOKED*, ASN1_INTEGER*))                          \
    X(int, X509_REVOKED_set_revocationDate, (X509_REVOKED*, ASN1_TIME*))                           \
    X(int, X509_REVOKED_add_ext, (X509_REVOKED*, X509_EXTENSION*, int))                            \
    X(int, X509_CRL_add0_revoked, (X509_CRL*, X509_REVOKED*))                                      \
    X(int, X509_CRL_sort, (X509_CRL*))                                                             \
    X(int, X509_CRL_sign, (X509_CRL*, EVP_PKEY*, const EVP_MD*))                                   \
    X(int, X509_CRL_add_ext, (X509_CRL*, X509_EXTENSION*, int))                                    \
    X(int, X509_CRL_verify, (X509_CRL*, EVP_PKEY*))                                                \
    X(X509_NAME*, X509_CRL_get_issuer, (const X509_CRL*))                                          \
    X(void*, X509_CRL_get_ext_d2i, (const X509_CRL*, int, int*, int*))                             \
    X(const ASN1_TIME*, X509_CRL_get0_lastUpdate, (const X509_CRL*))                               \
    X(int, X509_CRL_get_ext_by_critical, (const X509_CRL*, int, int))                              \
    X(int, X509_REVOKED_get_ext_by_critical, (const X509_REVOKED*, int, int))                      \
    X(OPENSSL_STACK*, X509_CRL_get_REVOKED, (X509_CRL*))                                           \
    X(ASN1_INTEGER*, X509_REVOKED_get0_serialNumber, (const X509_REVOKED*))                        \
    X(int, i2d_X509_CRL, (X509_CRL*, unsigned char**))                                             \
    X(X509_CRL*, d2i_X509_CRL, (X509_CRL**, const unsigned char**, long))                         \
    X(const BIO_METHOD*, BIO_f_base64, ())                                                         \
    X(int, i2d_PKCS7_SIGNER_INFO, (const PKCS7_SIGNER_INFO*, unsigned char**))                     \
    X(PKCS7_SIGNER_INFO*, d2i_PKCS7_SIGNER_INFO,                                                   \
      (PKCS7_SIGNER_INFO**, const unsigned char**, long))                                          \
    X(const ASN1_ITEM*, PKCS7_ATTR_SIGN_it, ())                                                    \
    X(X509_ALGOR*, X509_ALGOR_new, ())                                                             \
    X(void, X509_ALGOR_free, (X509_ALGOR*))                                                        \
    X(int, X509_ALGOR_set0, (X509_ALGOR*, ASN1_OBJECT*, int, void*))                               \
    X(int, i2d_X509_ALGOR, (const X509_ALGOR*, unsigned char**))                                   \
    X(X509_ALGOR*, d2i_X509_ALGOR, (X509_ALGOR**, const unsigned char**, long))                    \
    X(int, ASN1_get_object, (const unsigned char**, long*, int*, int*, long))                      \
    X(ASN1_OCTET_STRING*, d2i_ASN1_OCTET_STRING,                                                   \
      (ASN1_OCTET_STRING**, const unsigned char**, long))                                          \
    X(int, i2d_ASN1_OCTET_STRING, (const ASN1_OCTET_STRING*, unsigned char**))                     \
    X(int, X509_get_ext_count, (const X509*))                                                      \
    X(int, X509_EXTENSION_get_critical, (const X509_EXTENSION*))                                   \
    X(int, X509_supported_extension, (X509_EXTENSION*))                                            \
    X(ASN1_TYPE*, X509_ATTRIBUTE_get0_type, (X509_ATTRIBUTE*, int))                                \
    X(int, i2d_PKCS7_RECIP_INFO, (const PKCS7_RECIP_INFO*, unsigned char**))                       \
    X(X509_REQ*, X509_REQ_new, ())                                                                 \
    X(void, X509_REQ_free, (X509_REQ*))                                                            \
    X(int, X509_REQ_set_version, (X509_REQ*, long))                                                \
    X(int, X509_REQ_set_subject_name, (X509_REQ*, const X509_NAME*))                               \
    X(X509_NAME*, X509_REQ_get_subject_name, (const X509_REQ*))                                    \
    X(int, X509_REQ_set_pubkey, (X509_REQ*, EVP_PKEY*))                                            \
    X(EVP_PKEY*, X509_REQ_get_pubkey, (X509_REQ*))                                                 \
    X(int, X509_REQ_sign, (X509_REQ*, EVP_PKEY*, const EVP_MD*))                                   \
    X(int, X509_REQ_verify, (X509_REQ*, EVP_PKEY*))                                                \
    X(X509_REQ*, PEM_read_bio_X509_REQ, (BIO*, X509_REQ**, pem_password_cb*, void*))               \
    X(int, PEM_write_bio_X509_REQ, (BIO*, const X509_REQ*))                                        \
    X(EVP_PKEY*, EVP_PKEY_Q_keygen, (OSSL_LIB_CTX*, const char*, const char*, ...))

struct CryptoFunctions {
#define ZEL_CRYPTO_FUNCTION_FIELD(result, name, parameters) result(*name) parameters = nullptr;
    ZEL_CRYPTO_FUNCTIONS(ZEL_CRYPTO_FUNCTION_FIELD)
#undef ZEL_CRYPTO_FUNCTION_FIELD

    // Whether the library runs in FIPS mode (non-zero when it does).
    int FIPSMode() const {
        return FIPS_mode();
    }
};
