// The certificates of site authority. Content is trusted along chains (leaf first) that end in a
// built-in root and registrar: below the registrar stands a site's owner, and below the owner,
// optionally, an operator or administrator the owner certified. Site facts stand in subject
// entries of type name (2.5.4.41) holding a head and a value ("GatherURL:http://…").
//
// The built-in certificates are fixed when the agent is built (one PEM file each); each accessor
// makes a new certificate from the compiled-in bytes on every call. An unset one is an empty
// AutoX509, which is never trusted. No file, setting or environment changes them.
#pragma once

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/hashing/HashAlgorithmSet.h"
#include "foundation/io/cryptoseam/AutoX509.h"

// The signer's chain does not belong to the site's owner.
class CertificateNotAuthorizedToPublish : public DebuggableException {};

// The built-in certificates.
AutoX509 TarnelCertificate();                  // the older root: RSA 1024, SHA-1
AutoX509 Tarnel4096Certificate();              // the current root: RSA 4096, SHA-256
AutoX509 TarnelSentrelRegistarCertificate();   // registrar of the companion product's sites
AutoX509 ActionSiteRegistrarCertificate();     // action-site registrar under the older root
AutoX509 ActionSiteRegistrar4096Certificate(); // action-site registrar under the current root

// Test anchors are disabled: false, and every accessor gives an empty AutoX509.
bool TestCertificatesEnabled();
AutoX509 TestRootSha1Certificate();
AutoX509 TestRegistrarSha1Certificate();
AutoX509 TestRootSha256Certificate();
AutoX509 TestRegistrarSha256Certificate();
AutoX509 TestRootSha384Certificate();
AutoX509 TestRegistrarSha384Certificate();

// The bytes after `head` of the first name entry (2.5.4.41) that begins with it; empty when none
// does or for null. A view into the name.
ConstData FirstNameWithHead(X509_NAME* name, ConstData head);
ConstData FirstNameWithHead(X509* certificate, ConstData head);

// The subject entries, as raw bytes; missing entries give empty values.
ConstData GatherURL(X509* certificate);         // "GatherURL:"
ConstData Server(X509* certificate);            // "Server:"
ConstData HashName(X509* certificate);          // "Hash:"
ConstData SiteName(X509* certificate);          // "Sitename:"
ConstData AdministratorType(X509* certificate); // "Type:"
// True when the entry is absent or its value is exactly "Enable".
bool CustomActions(X509* certificate);
bool CustomRetrievedProperties(X509* certificate);
// True when the "Type:" entry is absent or its value is exactly "Administrator".
bool IsAdministrator(X509* certificate);
// The "Hash:" value read as a comma-separated list of digest names.
HashAlgorithmSet Hash(X509* certificate);

// The certificate at the last, second-to-last and third-to-last position of a chain (leaf
// first), borrowed; null when the chain is too short.
X509* RootCertificate(stack_st_X509* chain);
X509* RegistrarCertificate(stack_st_X509* chain);
X509* OwnerCertificate(stack_st_X509* chain);
// The owner certificate of the first authorised signer's chain; null without one.
X509* OwnerCertificate(const PKCS7SignatureSet& signatures);

// The same certificate, or the same serial number, public key and gather URL: an owner
// certificate reissued with those kept is the same owner.
bool SiteOwnersAreSimilar(X509* a, X509* b);

// The chain holds 3 or 4 certificates and its owner is similar to the owner of an authorised
// signer's chain (of at least 3 certificates) of the set.
bool IsCertificateAuthorizedToPublish(const PKCS7SignatureSet& signatures, stack_st_X509* chain);
// Throws CertificateNotAuthorizedToPublish where IsCertificateAuthorizedToPublish is false.
void CheckCertificateAuthorizedToPublish(const PKCS7SignatureSet& signatures, stack_st_X509* chain);
