// The certificates of a site chain and the site facts their subjects carry. A site chain is a
// stack of certificates, leaf first: the root last, the registrar before it, the site owner
// before that, and, when present, a signer the owner certified (an operator or administrator).
// Site facts stand in subject entries of type name (2.5.4.41) as a head followed by a value
// ("GatherURL:http://..."). Values are raw bytes of the attribute, never transcoded.
#pragma once

#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/core/bytes/ConstData.h"

// The value after `head` of the first name entry that begins with it; empty when none does, and
// for a null name or certificate.
ConstData FirstNameWithHead(X509_NAME* name, ConstData head);
ConstData FirstNameWithHead(X509* certificate, ConstData head);

// "GatherURL:", "Server:" and "Sitename:".
ConstData GatherURL(X509* certificate);
ConstData Server(X509* certificate);
ConstData SiteName(X509* certificate);

// The last, second-to-last and third-to-last certificate of the chain (not owned); null when the
// chain is too short.
X509* RootCertificate(stack_st_X509* chain);
X509* RegistrarCertificate(stack_st_X509* chain);
X509* OwnerCertificate(stack_st_X509* chain);
