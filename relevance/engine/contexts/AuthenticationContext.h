// AuthenticationContext: whether the host authenticates to its relay with a client certificate,
// and that certificate.
#pragma once

#include "foundation/formats/hashing/InspectorCertificateData.h"

class AuthenticationContext {
public:
    virtual ~AuthenticationContext() = default;

    virtual bool IsAuthenticating() const = 0;
    virtual bool HasCertificate() const = 0;
    // The fields of the client certificate, a copy of the host's; those of an empty certificate
    // (version 1, serial number "0", everything else empty) when the host holds none.
    virtual InspectorCertificateData GetAuthenticationCertificate() const = 0;
};
