// The client certificate's version: a non-critical extension of the private identifier
// 1.3.6.1.4.1.30517.13 whose value is a DER INTEGER. A certificate whose version is above 0 is a
// versioned client certificate, whose expiry the agent enforces; an unversioned one keeps
// verifying after its end date. GetZELClientCertificateVersion (CertificateStores.h) reads it.
#pragma once

#include "agent/crypto/certificates/Certificates.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

// The NID under which the library knows the extension. The first call registers the
// extension's coder with the library (once for the process: call it at start-up, before other
// threads verify certificates); later calls only return the NID. Throws
// RegisterX509ExtensionType_Failed when the library refuses.
int ZELClientCertificateVersionExtension();
// A non-critical extension of version 1.
AutoX509Extension MakeZELClientCertificateVersionExtension();
// Appends that extension to the certificate.
void AddZELClientCertificateVersionExtension(X509* certificate);
