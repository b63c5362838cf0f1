// The product's CRL extensions, both registered with the crypto library as extension types so
// that the generic extension calls encode and decode them, and both made non-critical:
// - supporting certificates: [1] IMPLICIT SET OF Certificate, certificates that help to find the
//   CRL's issuer;
// - indirect revocation: the DER TBSCertList of another revocation list, whose issuer and
//   entries take effect through the CRL that carries it. A CRL may carry any number of them.
#pragma once

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/crls/RevocationListInfo.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

class GetCRLSupportingCertificatesFailed : public DebuggableException {};
class GetZELIndirectRevocationFailed : public DebuggableException {};

// The extension's NID, its type registered with the library once per process (a failed
// registration throws and is tried again at the next call).
int SupportingCertificatesExtension();
AutoX509Extension MakeSupportingCertificatesExtension(stack_st_X509* certificates);
void AddSupportingCertificatesExtension(X509_CRL* crl, stack_st_X509* certificates);
void DeleteSupportingCertificates(X509_CRL* crl);
// The decoded certificates; null when the CRL has no such extension, has it twice, or it does not
// decode. Throws GetCRLSupportingCertificatesFailed for a null CRL.
AutoX509Stack GetSupportingCertificates(X509_CRL* crl);

int ZELIndirectRevocationExtension();
AutoX509Extension MakeZELIndirectRevocationExtension(X509_CRL_INFO* info);
// Appends one more indirect revocation.
void AddZELIndirectRevocationExtension(X509_CRL* crl, X509_CRL_INFO* info);
void DeleteZELIndirectRevocationExtensions(X509_CRL* crl);
// Iteration over the indirect revocations: First, then Next until null. `position` is the
// extension position reached; null when none is left or the next does not decode, which ends the
// iteration. Throws GetZELIndirectRevocationFailed for a null CRL.
AutoX509_CRL_INFO GetFirstZELIndirectRevocation(X509_CRL* crl, int& position);
AutoX509_CRL_INFO GetNextZELIndirectRevocation(X509_CRL* crl, int& position);
