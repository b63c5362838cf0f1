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
typedef struct asn1_string_st ASN1_STRING;
typedef struct asn1_string_st ASN1_TIME;
typedef struct asn1_object_st ASN1_OBJECT;
typedef struct X509_name_entry_st X509_NAME_ENTRY;
typedef struct X509_pubkey_st X509_PUBKEY;
typedef struct X509_algor_st X509_ALGOR;
typedef struct bignum_st BIGNUM;
typedef struct dh_st DH;
typedef struct ossl_lib_ctx_st OSSL_LIB_CTX;
typedef struct ossl_provider_st OSSL_PROVIDER;
typedef struct stack_st OPENSSL_STACK;
typedef struct evp_md_ctx_st EVP_MD_CTX;
typedef struct evp_cipher_st EVP_CIPHER;
typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;
typedef struct hmac_ctx_st HMAC_CTX;
typedef struct aes_key_st AES_KEY;
typedef struct pqueue_st* pqueue;
typedef struct pitem_st pitem;
typedef struct ASN1_ITEM_st ASN1_ITEM;
typedef struct X509_extension_st X509_EXTENSION;
typedef struct evp_pkey_st EVP_PKEY;
typedef struct evp_pkey_ctx_st EVP_PKEY_CTX;
typedef struct rsa_st RSA;
typedef struct engine_st ENGINE;
typedef struct asn1_string_st ASN1_OCTET_STRING;
typedef struct asn1_string_st ASN1_BIT_STRING;
typedef struct x509_attributes_st X509_ATTRIBUTE;
typedef struct v3_ext_method X509V3_EXT_METHOD;
typedef struct x509_store_st X509_STORE;
typedef struct x509_store_ctx_st X509_STORE_CTX;
typedef struct x509_object_st X509_OBJECT;
typedef struct X509_VERIFY_PARAM_st X509_VERIFY_PARAM;
typedef struct X509_crl_st X509_CRL;
typedef struct x509_revoked_st X509_REVOKED;
typedef struct asn1_type_st ASN1_TYPE;
typedef struct ASN1_VALUE_st ASN1_VALUE;
typedef struct x509_lookup_st X509_LOOKUP;
typedef struct x509_lookup_method_st X509_LOOKUP_METHOD;
typedef struct pkcs7_st PKCS7;
typedef struct pkcs7_signed_st PKCS7_SIGNED;
typedef struct pkcs7_signer_info_st PKCS7_SIGNER_INFO;
typedef struct pkcs7_issuer_and_serial_st PKCS7_ISSUER_AND_SERIAL;
typedef struct pkcs7_recip_info_st PKCS7_RECIP_INFO;
typedef struct X509_req_st X509_REQ;
typedef OPENSSL_STACK GENERAL_NAMES;
// The two structures of the library's public interface whose fields the program reads: one
// general name (its type and the pointer to its value, whatever the type) and an authority key
// identifier.
typedef struct GENERAL_NAME_st {
    int type;
    void* value;
} GENERAL_NAME;
typedef struct AUTHORITY_KEYID_st {
    ASN1_OCTET_STRING* keyid;
    GENERAL_NAMES* issuer;
    ASN1_INTEGER* serial;
} AUTHORITY_KEYID;
typedef int X509StoreCheckIssued(X509_STORE_CTX* context, X509* certificate, X509* issuer);
typedef int X509VerifyCallback(int ok, X509_STORE_CTX* context);
// The other callbacks of a store, as its accessors hand them out and take them back.
typedef int X509StoreVerify(X509_STORE_CTX* context);
typedef int X509StoreGetIssuer(X509** issuer, X509_STORE_CTX* context, X509* certificate);
typedef int X509StoreGetCRL(X509_STORE_CTX* context, X509_CRL** crl, X509* certificate);
typedef int X509StoreCheckCRL(X509_STORE_CTX* context, X509_CRL* crl);
typedef int X509StoreCertCRL(X509_STORE_CTX* context, X509_CRL* crl, X509* certificate);
typedef int X509StoreCleanup(X509_STORE_CTX* context);
typedef void RSAGenerateCallback(int, int, void*);
typedef OPENSSL_STACK X509_EXTENSIONS;
typedef int pem_password_cb(char* buffer, int size, int rwflag, void* userdata);
// The element coders and releaser that the set coders (d2i_ASN1_SET, i2d_ASN1_SET) apply.
typedef void* d2i_of_void(void** object, const unsigned char** in, long length);
typedef int i2d_of_void(const void* object, unsigned char** out);
// The library's old locking and thread-identity callbacks.
typedef void CryptoLockingCallback(int mode, int lockNumber, const char* file, int line);
typedef unsigned long CryptoIDCallback();

// BIO_ctrl codes behind the library's BIO_flush, BIO_set_md and BIO_get_mem_data macros.
inline constexpr int cryptoBIOControlFlush = 11;
inline constexpr int cryptoBIOControlSetMD = 111;
inline constexpr int cryptoBIOControlInfo = 3;
