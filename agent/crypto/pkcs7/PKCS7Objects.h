// PKCS#7 objects: the owner of one library PKCS7, and the checked operations that create, type,
// fill, copy, read, write and verify signed-data and enveloped-data objects. Each failure throws
// the class named after its operation (CryptoFailures.h).
#pragma once

#include "agent/crypto/pkcs7/PKCS7SignerInfo.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoOwner.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

#include <string>

class DataReader;
class DataWriter;
typedef OPENSSL_STACK stack_st_X509_CRL;

// The parts of the library's PKCS#7 structures that are read here. Objects are only ever made and
// freed by the library; these are the leading members of its own layouts.
struct pkcs7_issuer_and_serial_st {
    X509_NAME* issuer;
    ASN1_INTEGER* serial;
};
struct pkcs7_signer_info_st {
    ASN1_INTEGER* version;
    PKCS7_ISSUER_AND_SERIAL* issuer_and_serial;
    X509_ALGOR* digest_alg;
    // The signed attributes (X509_ATTRIBUTE), null when there are none.
    OPENSSL_STACK* auth_attr;
    // The signature algorithm and the signature over the signed attributes.
    X509_ALGOR* digest_enc_alg;
    ASN1_OCTET_STRING* enc_digest;
};
struct pkcs7_signed_st {
    ASN1_INTEGER* version;
    OPENSSL_STACK* md_algs;
    OPENSSL_STACK* cert;
    OPENSSL_STACK* crl;
    OPENSSL_STACK* signer_info;
    PKCS7* contents;
};
struct pkcs7_st {
    unsigned char* asn1;
    long length;
    int state;
    int detached;
    ASN1_OBJECT* type;
    // The signed part of a signed object, the enveloped part of an enveloped one.
    void* d;
};

// The library's content types.
inline constexpr int pkcs7DataNID = 21;
inline constexpr int pkcs7SignedNID = 22;
inline constexpr int pkcs7EnvelopedNID = 23;

// One verified signer of a signature: its certificate, the certificates its chain is built from
// and the signer info it signed with. All three point into objects owned elsewhere (by the
// signature set that found the signer).
struct X509Signer {
    X509* certificate = nullptr;
    stack_st_X509* certificates = nullptr;
    PKCS7_SIGNER_INFO* signerInfo = nullptr;
};

void DisposePKCS7(PKCS7* object) noexcept;

class AutoPKCS7 : public CryptoOwner<PKCS7, DisposePKCS7> {
public:
    using CryptoOwner::CryptoOwner;
};

AutoPKCS7 CreatePKCS7();
// Sets the inner content of a signed object to a new object of the type.
void ContentNew(PKCS7* object, int contentType);
AutoPKCS7 DuplicatePKCS7(PKCS7* object);
// The signers among the object's and the given certificates, borrowed; null when the library
// finds none.
AutoX509ReferenceStack GetSigners(PKCS7* object, stack_st_X509* certificates);
// The signer info names the certificate's issuer (library name comparison) and serial number.
bool Matches(PKCS7_SIGNER_INFO* signer, X509* certificate);
void SetType(PKCS7* object, int type);
void SetDetached(PKCS7* object, bool detached);
// The content cipher of an enveloped object.
void SetCipher(PKCS7* object, const EVP_CIPHER* cipher);
// A recipient info for the certificate's key; AddRecipients does it for each certificate in
// order, and the first failure ends it.
void AddRecipient(PKCS7* object, X509* certificate);
void AddRecipients(PKCS7* object, stack_st_X509* certificates);
// The object takes its own reference.
void AddCertificate(PKCS7* object, X509* certificate);
void AddCertificates(PKCS7* object, stack_st_X509* certificates);
void AddRevocationList(PKCS7* object, X509_CRL* crl);
void AddRevocationLists(PKCS7* object, stack_st_X509_CRL* crls);
// On success the object owns the signer info and `signer` is left null; on failure `signer` still
// owns it and releases it.
void AddSigner(PKCS7* object, AutoPKCS7SignerInfo signer);
// The signed part; WrongPKCS7Type for another type or a signed object without it.
PKCS7_SIGNED* GetSigned(PKCS7* object);
// The enveloped part; WrongPKCS7Type for another type or an enveloped object without it.
void* GetEnveloped(PKCS7* object);
// One DER object from the BIO.
AutoPKCS7 ReadPKCS7(BIO* bio);
void WritePKCS7(BIO* bio, PKCS7* object);
// The DER bytes.
std::string WritePKCS7(PKCS7* object);
// The chain through which the content is written: its front takes the content, its end writes
// the encoded result into `writer`, which must outlive the chain.
AutoBIODeque PKCS7DataInit(PKCS7* object, DataWriter& writer);
// The chain that yields the decoded content read from `reader` (with the recipient's key and
// certificate for an enveloped object); `reader` must outlive the chain.
AutoBIODeque PKCS7DataDecode(PKCS7* object, EVP_PKEY* key, DataReader& reader, X509* certificate);
// `digest` is the digest BIO the content went through. PKCS7SignatureVerifyFailed can be copied
// to another thread (CopyCurrentException).
void SignatureVerify(BIO* digest, PKCS7* object, PKCS7_SIGNER_INFO* signer, X509* certificate);
