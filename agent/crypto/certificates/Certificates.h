// Single X.509 certificates and the small objects around them: reading and writing them (DER and
// PEM, from memory, BIOs and files), building them field by field and signing them, reading their
// fields, comparing them, making extensions and names, and RSA key transport with a certificate's
// key. The owner AutoX509, ReadX509File and the SHA-1 fingerprint and version (SHA1Hash,
// GetVersion) live with the crypto binding and the hashing layer; everything else is here.
//
// A certificate, name or key argument is a raw pointer that is used, never taken over; results of
// an owner type are new objects. Every failure throws its own class (CryptoFailures.h).
#pragma once

#include "agent/crypto/keys/Keys.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/formats/hashing/CertificateFields.h"
#include "foundation/io/cryptoseam/AutoX509.h"
#include "foundation/io/cryptoseam/CryptoOwner.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/net/SizedAutoArray.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

void DisposeX509Extension(X509_EXTENSION* extension) noexcept;
void DisposeAuthorityKeyID(AUTHORITY_KEYID* identifier) noexcept;
void DisposeX509_NAME(X509_NAME* name) noexcept;

class AutoX509Extension : public CryptoOwner<X509_EXTENSION, DisposeX509Extension> {
public:
    using CryptoOwner::CryptoOwner;
};
class AutoAuthorityKeyID : public CryptoOwner<AUTHORITY_KEYID, DisposeAuthorityKeyID> {
public:
    using CryptoOwner::CryptoOwner;
};
class AutoX509_NAME : public CryptoOwner<X509_NAME, DisposeX509_NAME> {
public:
    using CryptoOwner::CryptoOwner;
};

// The key given for RSA transport is not an RSA key.
class NotAnRSAPublicKey : public DebuggableException {};
class NotAnRSAPrivateKey : public DebuggableException {};
// A piece of plaintext longer than the key's size less 42 bytes.
class RSAEncryptInputTooLong : public DebuggableException {};
// Less room for a piece's output than the key's size.
class RSAEncryptOutputTooShort : public DebuggableException {};
class RSADecryptOutputTooShort : public DebuggableException {};

// Making and reading certificates.
// X509_new. Throws CreateX509Failed.
AutoX509 CreateX509();
// One DER certificate; bytes after it are ignored. Throws CreateX509Failed.
AutoX509 CreateX509(ConstData der);
// An independent copy; null for null. Throws DuplicateX509_Failed.
AutoX509 DuplicateX509(X509* certificate);
// The first PEM certificate of the BIO. Throws PEMReadX509Failed.
AutoX509 PEMReadX509(BIO* bio);
// The same, or null (the library's reasons stay queued).
AutoX509 PEMTryReadX509(BIO* bio);
// Whether the file holds a PEM certificate that ReadX509File reads.
bool IsValidX509File(const FileLocation& file);
// The first PEM certificate of the text. Throws OpenSSLNotInitialized before the crypto set-up,
// then NewBIOFailed and PEMReadX509Failed.
AutoX509 ReadX509String(const std::string& text);
AutoX509 ReadX509UString(const UStringRef<UTF8>& text);

// Fields.
void SetVersion(X509* certificate, long version);
void SetSerialNumber(X509* certificate, ASN1_INTEGER* serial);
// The serial number as a signed 32-bit number. Throws SerialNumberFailed.
long SerialNumber(X509* certificate);
// Four random bytes as a signed 32-bit number. Throws RandomSerialNumberFailed.
long RandomSerialNumber();
void SetIssuerName(X509* certificate, X509_NAME* name);
void SetSubjectName(X509* certificate, X509_NAME* name);
void SetNotBefore(X509* certificate, ASN1_TIME* time);
void SetNotAfter(X509* certificate, ASN1_TIME* time);
// Throws MissingNotAfterValue, InvalidASN1_TIME.
Instant NotAfter(X509* certificate);
// Not-after minus not-before. Throws MissingNotBeforeValue, MissingNotAfterValue,
// InvalidASN1_TIME.
TimeInterval CertificateValidityInterval(X509* certificate);
void SetPublicKey(X509* certificate, EVP_PKEY* key);
// The raw bytes of the first entry with the NID (a view into the name); empty when there is none.
ConstData FirstNameEntry(X509_NAME* name, int nid);
// The same on the subject; empty for null.
ConstData FirstNameEntry(X509* certificate, int nid);
ConstData FirstCommonName(X509* certificate);
// The first common name of the subject; empty for null or none.
ConstData CommonName(X509* certificate);
// The common name begins with "ServerSigningCertificate": the relay's and server's own signing
// certificates.
bool IsServerSigningCertificate(X509* certificate);
ConstData FirstOrganization(X509* certificate);
// "DNS:a,DNS:b,IP:1.2.3.4": the DNS names and IP addresses of the subject alternative names, in
// order; empty for null or without the extension. Throws GetSubjectAltName_Failed for a missing
// entry, a NUL inside a DNS name or an IP address of neither 4 nor 16 bytes.
AutoUString<UTF8> SubjectAltName(X509* certificate);

// Comparisons.
bool SerialNumbersAreEqual(X509* a, X509* b);
bool PublicKeysAreEqual(X509* a, X509* b);
// Same subject, issuer and serial number, and the same subject key identifier when both have one.
bool IdenticalForCertificateLookup(X509* a, X509* b);

// Extensions.
void AddExtension(X509* certificate, X509_EXTENSION* extension);
AutoX509Extension MakeX509Extension(int nid, bool critical, void* value);
AutoX509Extension MakeX509Extension(AUTHORITY_KEYID* identifier);
// A critical keyUsage extension whose bit n is bit n of `usage`.
AutoX509Extension MakeKeyUsageExtension(unsigned long usage);
void AddKeyUsageExtension(X509* certificate, unsigned long usage);
AutoX509Extension DuplicateX509Extension(X509_EXTENSION* extension);
int RegisterX509ExtensionType(X509V3_EXT_METHOD* method);
AutoAuthorityKeyID NewAuthorityKeyID();
// An identifier holding a copy of the issuer's subject key identifier.
AutoAuthorityKeyID MakeAuthorityKeyID(X509* issuer);

// Names.
AutoX509_NAME CreateX509_NAME();
// A view of ASCII text for AddEntry.
inline UStringRef<USAscii> AsciiText(std::string_view text) {
    const auto* begin = reinterpret_cast<const USAscii::Unit*>(text.data());
    return UStringRef<USAscii>(begin, begin + text.size());
}
// Appends an entry of ASCII text; `set` 0 starts a new relative distinguished name.
void AddEntry(X509_NAME* name, int nid, const UStringRef<USAscii>& text, int set);
// Whether the library stores plain ASCII names as PrintableString.
bool CanCreateASCIIOnlySubjectNames();

// Signing and keys.
void Sign(X509* certificate, EVP_PKEY* key, const EVP_MD* digest);
bool IsSignedBy(X509* certificate, EVP_PKEY* key);
bool CertificateMatchesPrivateKey(X509* certificate, EVP_PKEY* key);
// Throws CertificateDoesNotMatchPrivateKey.
void CheckCertificateMatchesPrivateKey(X509* certificate, EVP_PKEY* key);

// Writing.
unsigned long X509WrittenSizeBound(X509* certificate);
// The DER at the buffer's cursor, which advances past it. Throws DataOverflow, writing nothing,
// when the room is smaller than X509WrittenSizeBound.
void WriteX509(Buffer& out, X509* certificate);
SizedAutoArray<unsigned char> WriteX509(X509* certificate);
void PEMWriteX509(BIO* bio, X509* certificate);
// The library's text dump, then the PEM block.
void PEMWriteX509WithText(BIO* bio, X509* certificate);
void PEMWriteX509File(X509* certificate, const FileLocation& file);

// RSA key transport: the plaintext cut into pieces of the key's size less 42 bytes, each
// encrypted with OAEP padding into exactly the key's size.
void RSAEncryptWithPublicKeyInternal(ConstData in, Buffer& out, EVP_PKEY* key);
void RSADecryptWithPrivateKeyInternal(ConstData in, Buffer& out, EVP_PKEY* key);
// The whole transport, appended to `out`; a failure in a later piece leaves the earlier pieces'
// output appended.
void RSAEncryptWithPublicKey(ConstData in, std::vector<unsigned char>& out, EVP_PKEY* key);
void RSADecryptWithPrivateKey(ConstData in, std::vector<unsigned char>& out, EVP_PKEY* key);
