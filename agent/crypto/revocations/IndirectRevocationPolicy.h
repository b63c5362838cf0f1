// The policy that the indirect revocation checks ask whether an indirect revocation may be
// believed. The revocation store only calls it; the HTTPS server and the client-authentication
// policies implement it. An exception thrown by an implementation counts as "not authorised".
#pragma once

#include "foundation/io/cryptoseam/CryptoTypes.h"

class IndirectRevocationPolicy {
public:
    virtual ~IndirectRevocationPolicy() = default;

    // Whether `carrier`, the CRL that carries an indirect revocation listing `certificate`, may
    // revoke it.
    virtual bool IndirectRevocationIsAuthorized(X509* certificate, X509_CRL* carrier) const = 0;
};
