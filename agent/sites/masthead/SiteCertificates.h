// The certificates of a site chain and the site facts their subjects carry. A site chain is a
// stack of certificates, leaf first: the root last, the registrar before it, the site owner
// before that, and, when present, a signer the owner certified (an operator or administrator).
// Site facts stand in subject entries of type name (2.5.4.41) as a head followed by a value
// ("GatherURL:http://..."). Values are raw bytes of the attribute, never transcoded.
#pragma once

#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/core/exceptions/DebuggableException.h"

class PKCS7SignatureSet;

// The signer's chain does not lead to the owner of one of the masthead's signers.
class CertificateNotAuthorizedToPublish : public DebuggableException {};
#include "foundation/core/bytes/ConstData.h"

// The value after `head` of the first name entry that begins with it; empty when none does, and
// for a null name or certificate.
ConstData FirstNameWithHead(X509_NAME* name, ConstData head);
ConstData FirstNameWithHead(X509* certificate, ConstData head);

// "GatherURL:", "Server:" and "Sitename:".
ConstData GatherURL(X509* certificate);
ConstData Server(X509* certificate);
ConstData SiteName(X509* certificate);
// "Type:": the signer's type.
ConstData AdministratorType(X509* certificate);
// True when the certificate has no "Type:" entry or its value is exactly "Administrator".
bool IsAdministrator(X509* certificate);

// The last, second-to-last and third-to-last certificate of the chain (not owned); null when the
// chain is too short.
X509* RootCertificate(stack_st_X509* chain);
X509* RegistrarCertificate(stack_st_X509* chain);
X509* OwnerCertificate(stack_st_X509* chain);

// The same certificate, or the same serial number, public key and gather URL: an owner
// certificate reissued with these unchanged is the same owner.
bool SiteOwnersAreSimilar(X509* a, X509* b);

// Whether the chain (3 or 4 certificates) has an owner similar to the owner of one of the
// authorised signers of `signatures`.
bool IsCertificateAuthorizedToPublish(const PKCS7SignatureSet& signatures, stack_st_X509* chain);
// Throws CertificateNotAuthorizedToPublish where the former is false.
void CheckCertificateAuthorizedToPublish(const PKCS7SignatureSet& signatures, stack_st_X509* chain);
