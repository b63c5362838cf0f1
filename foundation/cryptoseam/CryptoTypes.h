// The crypto library's types, as this program sees them: opaque structures reached only through
// pointers, declared with the library's own structure tags so that they agree with its headers,
// and the few control codes that its macros stand for. The library itself is never linked; it is
// loaded at run time (CryptoLibrary.h).
#pragma once

typedef struct bio_st BIO;
typedef struct bio_method_st BIO_METHOD;
typedef struct evp_md_st EVP_MD;
typedef struct x509_st X509;
typedef struct X509_name_st X509_NAME;
typedef struct asn1_string_st ASN1_INTEGER;
typedef struct bignum_st BIGNUM;
typedef struct ossl_lib_ctx_st OSSL_LIB_CTX;
typedef int pem_password_cb(char* buffer, int size, int rwflag, void* userdata);

// BIO_ctrl codes behind the library's BIO_flush, BIO_set_md and BIO_get_mem_data macros.
inline constexpr int cryptoBIOControlFlush = 11;
inline constexpr int cryptoBIOControlSetMD = 111;
inline constexpr int cryptoBIOControlInfo = 3;
