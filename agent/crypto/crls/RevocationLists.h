// Certificate revocation lists: owners of CRLs, their entries and stacks; building and signing;
// who issued a CRL, which of two is newer, whether one revokes a serial number; and the DER stack
// form ([1] IMPLICIT SET OF CertificateList, first byte 0xA1). Every failure throws its own class
// (CryptoFailures.h).
#pragma once

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/crls/RevocationListInfo.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/io/cryptoseam/CryptoOwner.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

#include <string>

typedef OPENSSL_STACK stack_st_X509_CRL;

void DisposeX509_CRL(X509_CRL* crl) noexcept;
// Frees the stack and every CRL in it.
void DisposeX509_CRLStack(stack_st_X509_CRL* stack) noexcept;
void DisposeX509_REVOKED(X509_REVOKED* entry) noexcept;

class AutoX509_CRL : public CryptoOwner<X509_CRL, DisposeX509_CRL> {
public:
    using CryptoOwner::CryptoOwner;
};
class AutoX509_CRLStack : public CryptoOwner<stack_st_X509_CRL, DisposeX509_CRLStack> {
public:
    using CryptoOwner::CryptoOwner;
};
class AutoX509_REVOKED : public CryptoOwner<X509_REVOKED, DisposeX509_REVOKED> {
public:
    using CryptoOwner::CryptoOwner;
};

AutoX509_CRL CreateX509_CRL();
AutoX509_CRL DuplicateX509_CRL(X509_CRL* crl);
AutoX509_CRLStack CreateX509_CRLStack();
AutoX509_CRLStack DuplicateX509_CRLStack(stack_st_X509_CRL* stack);
// The stack takes the CRL; the wrapper keeps it when the push fails.
void AddX509_CRL(AutoX509_CRLStack& stack, AutoX509_CRL crl);
// Takes that very CRL (by pointer) out of the stack.
AutoX509_CRL RemoveX509_CRL(AutoX509_CRLStack& stack, X509_CRL* crl);
int X509_CRLStackCount(stack_st_X509_CRL* stack);
X509_CRL* X509_CRLStackAt(stack_st_X509_CRL* stack, int index);

// Building and signing.
void SetIssuerName(X509_CRL* crl, X509_NAME* name);
void SetLastUpdate(X509_CRL* crl, ASN1_TIME* time);
// A revoked entry for the serial number, revoked at `time`.
AutoX509_REVOKED NewX509_REVOKED(ASN1_INTEGER* serial, ASN1_TIME* time);
// The CRL takes the entry; the wrapper keeps it when the call fails.
void AddX509_REVOKED(X509_CRL* crl, AutoX509_REVOKED& entry);
void Sort(X509_CRL* crl);
void Sign(X509_CRL* crl, EVP_PKEY* key, const EVP_MD* digest);
void AddExtension(X509_CRL* crl, X509_EXTENSION* extension);
// Appends a copy to the TBSCertList's extensions. Throws AddCRL_INFOExtension_Failed.
void AddExtension(X509_CRL_INFO* info, X509_EXTENSION* extension);
// The decoded authority key identifier of the CRL (or TBSCertList); null when there is none, it
// is there more than once, or it does not decode.
AutoAuthorityKeyID KeyIDExtension(X509_CRL* crl);
AutoAuthorityKeyID KeyIDExtension(X509_CRL_INFO* info);
// Removes and frees every extension of the NID's object. Throws DeleteCRLExtensionsByNID_Failed
// for a NID the library has no object for.
void DeleteExtensionsByNID(X509_CRL* crl, int nid);
// Makes the library compute a certificate's cached extension data (key identifiers, flags);
// nothing for null.
void CacheExtensions(X509* certificate);

// Checks.
bool IsSignedBy(X509_CRL* crl, EVP_PKEY* key);
// The first candidate whose subject is the CRL's issuer, whose subject key identifier (when it
// has one) is the CRL's authority key identifier (when it has one), and whose key verifies the
// CRL; borrowed; null when none.
X509* FindIssuingCertificate(X509_CRL* crl, stack_st_X509* candidates);
// The candidate's this-update time is strictly later than the existing one's.
bool ShouldReplace(X509_CRL* candidate, X509_CRL* existing);
// The first entry for the serial revokes it unless it or the CRL carries a critical extension.
bool RevokesSerialNumber(X509_CRL* crl, ASN1_INTEGER* serial);
bool RevokesSerialNumber(X509_CRL_INFO* info, ASN1_INTEGER* serial);
bool CRLHasUnhandledCriticalExtension(X509_CRL* crl);
bool CRLHasUnhandledCriticalExtension(X509_CRL_INFO* info);
bool RevocationHasUnhandledCriticalExtension(X509_REVOKED* entry);

// The DER of one CRL and of the stack form.
unsigned long X509_CRLWrittenSizeBound(X509_CRL* crl);
void WriteX509_CRL(Buffer& out, X509_CRL* crl);
// Decodes one DER CRL from the start of the bytes; the buffer is not advanced.
AutoX509_CRL ReadX509_CRL(const ConstBuffer& in);
unsigned long X509_CRLStackWrittenSizeBound(stack_st_X509_CRL* stack);
void WriteX509_CRLStack(Buffer& out, stack_st_X509_CRL* stack);
std::string WriteX509_CRLStackString(stack_st_X509_CRL* stack);
// Appends every CRL of the stack form at the start of the bytes to `stack`; a form that does not
// parse appends nothing.
void ReadX509_CRLStack(const ConstBuffer& in, stack_st_X509_CRL* stack);
