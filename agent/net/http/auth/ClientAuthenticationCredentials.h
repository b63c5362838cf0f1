// ClientAuthenticationCredentials: the agent's client-authentication material that every request
// carries: its key and certificate, the issuing authority's certificate, the store of
// certificates trusted for relays, and the flags that say whether authentication is required and
// HTTPS forced. Copies are independent: the key, the certificates and the store are duplicated.
#pragma once

#include "agent/crypto/keys/Keys.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "foundation/io/cryptoseam/AutoX509.h"

struct ClientAuthenticationCredentials {
    ClientAuthenticationCredentials() = default;
    ClientAuthenticationCredentials(const ClientAuthenticationCredentials& other);
    ClientAuthenticationCredentials& operator=(const ClientAuthenticationCredentials& other);
    ClientAuthenticationCredentials(ClientAuthenticationCredentials&&) noexcept = default;
    ClientAuthenticationCredentials&
    operator=(ClientAuthenticationCredentials&&) noexcept = default;

    AutoEVP_PKEY privateKey;
    AutoX509 certificate;
    AutoX509 caCertificate;
    AutoX509_STORE trustedStore;
    // Both engines upgrade plain-HTTP requests to HTTPS when set.
    bool forceHttps = false;
    bool authenticationRequired = false;
    // Selects the client-authentication checks of the TLS set-up.
    bool checkServer = false;
    // The relay's chain showed a deployment certificate.
    bool serverRecognised = false;
};
