// Copying the client-authentication material.
#include "agent/net/http/auth/ClientAuthenticationCredentials.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/stores/CertificateStores.h"

namespace {

// Records without client authentication hold no store.
AutoX509_STORE CopyOfStore(X509_STORE* store) {
    return store ? DuplicateX509_STORE(store) : AutoX509_STORE();
}

} // namespace

ClientAuthenticationCredentials::ClientAuthenticationCredentials(
    const ClientAuthenticationCredentials& other)
    : privateKey(DuplicatePrivateKey(other.privateKey.Get())),
      certificate(DuplicateX509(other.certificate.Get())),
      caCertificate(DuplicateX509(other.caCertificate.Get())),
      trustedStore(CopyOfStore(other.trustedStore.Get())), forceHttps(other.forceHttps),
      authenticationRequired(other.authenticationRequired), checkServer(other.checkServer),
      serverRecognised(other.serverRecognised) {}

ClientAuthenticationCredentials&
ClientAuthenticationCredentials::operator=(const ClientAuthenticationCredentials& other) {
    if (this != &other) *this = ClientAuthenticationCredentials(other);
    return *this;
}
