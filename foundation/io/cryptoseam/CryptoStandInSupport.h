// The library functions that the binding's stand-ins call (and FreeCryptoThreadState, which the
// older interface cannot express): looked up in the library while it is
// bound (by the name lookup of CryptoNameMapping.h, all of them before a stand-in's address is
// handed out) and kept for the rest of the process. Every library a process binds is the same
// crypto library, so a later binding only stores the same addresses again.
#pragma once

#define ZEL_CRYPTO_STAND_IN_SUPPORT(X)                                                             \
    X(CRYPTO_atomic_add)                                                                           \
    X(OPENSSL_init_crypto)                                                                         \
    X(OPENSSL_thread_stop)                                                                         \
    X(OPENSSL_die)                                                                                 \
    X(EVP_default_properties_is_fips_enabled)                                                      \
    X(EVP_default_properties_enable_fips)                                                          \
    X(OSSL_PROVIDER_try_load)                                                                      \
    X(OSSL_PROVIDER_unload)                                                                        \
    X(ERR_new)                                                                                     \
    X(ERR_set_debug)                                                                               \
    X(ERR_set_error)                                                                               \
    X(CRYPTO_memdup)                                                                               \
    X(CRYPTO_strdup)                                                                               \
    X(CRYPTO_strndup)                                                                              \
    X(EVP_MD_CTX_reset)                                                                            \
    X(EVP_CIPHER_CTX_reset)                                                                        \
    X(EVP_CIPHER_CTX_get0_cipher)                                                                  \
    X(EVP_CIPHER_get_flags)                                                                        \
    X(HMAC_CTX_reset)                                                                              \
    X(CRYPTO_ctr128_encrypt)                                                                       \
    X(AES_encrypt)                                                                                 \
    X(CRYPTO_get_ex_new_index)                                                                     \
    X(OPENSSL_sk_new_null)                                                                         \
    X(OPENSSL_sk_push)                                                                             \
    X(OPENSSL_sk_num)                                                                              \
    X(OPENSSL_sk_value)                                                                            \
    X(OPENSSL_sk_pop)                                                                              \
    X(OPENSSL_sk_free)                                                                             \
    X(ASN1_get_object)                                                                             \
    X(ASN1_put_object)                                                                             \
    X(ASN1_object_size)

enum class CryptoSupport {
#define ZEL_CRYPTO_SUPPORT_ENUM(name) name,
    ZEL_CRYPTO_STAND_IN_SUPPORT(ZEL_CRYPTO_SUPPORT_ENUM)
#undef ZEL_CRYPTO_SUPPORT_ENUM
};

// The library's name of a support function.
const char* CryptoSupportName(CryptoSupport function);
// The kept address of a support function (bound before any stand-in that calls it is handed out).
void* CryptoSupportAddress(CryptoSupport function);

// The kept support function, as the function type `F`.
template <class F>
F SupportFunction(CryptoSupport function) {
    return reinterpret_cast<F>(CryptoSupportAddress(function));
}
