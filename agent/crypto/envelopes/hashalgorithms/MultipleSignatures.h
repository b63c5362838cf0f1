// The multiple-signatures signed attribute (1.2.840.113549.1.9.16.2.28, "id-smime-aa-
// multipleSignatures"), which links the signer infos that one key made over one content with
// different digests: each signer info A of digest a carries, for every companion B of digest b,
// the digest b, B's signature algorithm and the hash under a of B's signed attributes (without
// their own multiple-signatures attributes). A verifier notices from it that a companion was
// removed or altered.
//
// The attribute's value, every length definite:
//
//     OCTET STRING {                                    the attribute's one value
//         SEQUENCE {
//             AlgorithmIdentifier   body digest b, parameters NULL
//             AlgorithmIdentifier   signature algorithm, parameters NULL
//             OCTET STRING {
//                 SEQUENCE {
//                     AlgorithmIdentifier   hash digest a, parameters NULL
//                     OCTET STRING          the hash as lowercase hexadecimal text
//                 } } } }
#pragma once

#include "agent/crypto/asn1/ASN1Values.h"
#include "foundation/formats/hashing/HashAlgorithmSet.h"
#include "foundation/formats/hashing/HashSet.h"
#include "foundation/formats/hashing/OpenSSLHashValue.h"
#include "foundation/io/cryptoseam/CryptoOwner.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

class NewPKCS7MultipleSignaturesAttributeFailed : public OpenSSLError {};
class SerializePKCS7MultipleSignaturesAttributeFailed : public OpenSSLError {};
class DeserializePKCS7MultipleSignaturesAttributeFailed : public OpenSSLError {};
// A multiple-signatures attribute does not match the signer infos beside it.
class VerifyMultiSignaturesFailed : public OpenSSLError {};

// The hash of a companion's signed attributes.
struct PKCS7_SIGNED_ATTRS_HASH {
    X509_ALGOR* hash_alg = nullptr;
    // The digest as lowercase hexadecimal text.
    ASN1_OCTET_STRING* hash = nullptr;
};

struct PKCS7_MULTIPLE_SIGNATURES {
    X509_ALGOR* body_digest_alg = nullptr;
    X509_ALGOR* sign_alg = nullptr;
    PKCS7_SIGNED_ATTRS_HASH* attrs_hash = nullptr;
};

// Frees the members and the records; nothing for null.
void DisposePKCS7MultipleSignaturesAttribute(PKCS7_MULTIPLE_SIGNATURES* attribute) noexcept;

class AutoPKCS7MultipleSignaturesAttribute
    : public CryptoOwner<PKCS7_MULTIPLE_SIGNATURES, DisposePKCS7MultipleSignaturesAttribute> {
public:
    using CryptoOwner::CryptoOwner;
};

// The attribute's identifier as a record of its own (its NID is a new one of the library's).
ASN1_OBJECT& MultipleSignaturesOBJ();
// The NID of that record in the library's tables (AddObjectToOpenSSLTables).
int MultipleSignaturesNID();
// Whether an attribute's type is the multiple-signatures identifier, by the identifier's bytes:
// the library may know it under another name and NID of its own.
bool IsMultipleSignaturesAttribute(X509_ATTRIBUTE* attribute);

// An empty structure with its hash record.
AutoPKCS7MultipleSignaturesAttribute NewPKCS7MultipleSignaturesAttribute();
// The link to a companion of digest `bodyDigestNID` signed with `signatureNID`, whose signed
// attributes hash to `attributesHash`.
AutoPKCS7MultipleSignaturesAttribute
NewPKCS7MultipleSignaturesAttribute(const OpenSSLHashValue& attributesHash, long bodyDigestNID,
                                    long signatureNID);

// The attribute's value (the outer OCTET STRING).
AutoASN1OctetString SerializePKCS7MultipleSignaturesAttribute(PKCS7_MULTIPLE_SIGNATURES* value);
// The structure of a value; anything missing, malformed or trailing throws
// DeserializePKCS7MultipleSignaturesAttributeFailed.
AutoPKCS7MultipleSignaturesAttribute
DeserializePKCS7MultipleSignaturesAttribute(ASN1_OCTET_STRING* octets);
// The signed attribute carrying the value.
AutoX509Attribute MakeX509Attribute(PKCS7_MULTIPLE_SIGNATURES* value);

// Digests the signed-attributes encoding of `attributes` without their multiple-signatures
// attributes, once per algorithm; `hashes` must be fresh (it is configured here).
void HashAttributesForMultiSignature(OPENSSL_STACK* attributes, HashSet& hashes,
                                     const HashAlgorithmSet& algorithms);

// Whether `candidate` is the companion `attribute` names for `verified`: both signed with
// certificates of `certificates` of the same subject, with the named digest and signature
// algorithm.
bool MultiSignatureMatches(PKCS7_SIGNER_INFO* verified, PKCS7_MULTIPLE_SIGNATURES* attribute,
                           PKCS7_SIGNER_INFO* candidate, OPENSSL_STACK* certificates);
// Whether the first matching companion among `signerInfos` has the signed attributes the
// attribute's hash names.
bool VerifyMultiSignature(OPENSSL_STACK* signerInfos, PKCS7_SIGNER_INFO* verified,
                          PKCS7_MULTIPLE_SIGNATURES* attribute, OPENSSL_STACK* certificates);
// Checks every multiple-signatures attribute of `verified` whose body digest is in `allowed`:
// VerifyMultiSignaturesFailed when its companion is missing or differs; a value that does not
// decode throws DeserializePKCS7MultipleSignaturesAttributeFailed. True otherwise (also without
// any such attribute). `signerInfos` and `certificates` are the SignedData's.
bool VerifyMultiSignatures(OPENSSL_STACK* signerInfos, PKCS7_SIGNER_INFO* verified,
                           const HashAlgorithmSet& allowed, OPENSSL_STACK* certificates);
