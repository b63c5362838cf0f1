// ClientCertificateAuthentication: the agent's client certificate credentials, behind the
// registration's ClientAuthentication interface. It holds the client's private key, its client
// certificate, the certificate of the authority that issued it and the store of certificates
// trusted for relays (the root, registrar and owner of each masthead signer); it loads and checks
// them from the key storage folder, hands copies to every request, forgets them on a reset, and
// answers the registration's questions about refreshing the certificate.
//
// It also runs the exchanges with an authenticating relay that obtain and refresh the
// certificate (CertificateExchange.cpp): the key exchange posts a certificate request for a new
// key with an identifier block and installs the two certificates the relay answers; the update
// asks, over a connection authenticated with the current certificate, for a new certificate for
// the same key and keeps the previous certificates as legacy copies.
//
// Key storage folder (mode 0700): "__ClientKey.pvk" (the key, unencrypted PKCS#8 PEM, 0600),
// "__ClientCertificate.crt", "__ClientCACertificate.crt", their legacy copies
// "__ClientCertLegacy.crt" and "__ClientCACertLegacy.crt", the request "__ClientCertRequest.req",
// the relay's answer "__certResponse.tmp", and the new files before they move into place: the
// three names with ".tmp" appended. The new files are installed all or nothing: when installing
// or loading them fails, every file replaced or removed is put back.
//
// Main thread only: worker threads get copies (ClientAuthenticationCredentials).
#pragma once

#include "agent/crypto/keys/Keys.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "agent/registration/ClientAuthentication.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/cryptoseam/AutoX509.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The computer id in the client certificate is missing or is not the agent's.
class IncorrectComputerId : public DebuggableException {};
// The stored private key does not belong to the client certificate.
class IncorrectPrivateKey : public DebuggableException {};
// The relay's answer holds no two certificates, or one for another computer.
class CertVerifyError : public DebuggableException {};

class ClientCertificateAuthentication : public ClientAuthentication {
public:
    // Given the key, the certificate and the authority's certificate that checked out.
    using CredentialsCallback = std::function<void(EVP_PKEY*, X509*, X509*)>;

    // The agent's one instance.
    static ClientCertificateAuthentication& The();

    ClientCertificateAuthentication() = default;
    ClientCertificateAuthentication(const ClientCertificateAuthentication&) = delete;
    ClientCertificateAuthentication& operator=(const ClientCertificateAuthentication&) = delete;

    // ---- Held credentials ----

    ClientAuthenticationCredentials GetClientAuthenticationCredentials() override;
    bool HaveAuthenticationCertificate() override;
    AutoX509 GetAuthenticationCertificate() override;
    std::string SignEndpointData(std::string_view data) override;
    TimeInterval ClientCertValidityPeriod() override;
    // The largest instant without a certificate.
    Instant ClientCertNotAfter() override;
    bool ReadyForShaNextClientCert() override;
    bool ConfigurationChanged(bool clear) override;
    void SetClientUsingAuthentication(bool on) override { usingAuthentication = on; }
    bool ClientUsingAuthentication() const override { return usingAuthentication; }

    // Frees the held credentials and the trusted store, and deletes the certificate, the
    // authority's certificate, their legacy copies and the key, in this order.
    void ResetClientAuthentication(const FileLocation& keyStorage) override;
    // Replaces the trusted store by one made from the masthead; the store stays empty when that
    // throws.
    bool PrepareTrustedCerts(const FileLocation& masthead) override;

    // Checks the stored credentials: the certificate names `computerId` (an id of 0 takes the
    // certificate's), the key belongs to it, and it chains through the authority's certificate
    // to a masthead signer's root (time errors ignored unless it is a versioned client
    // certificate). With a callback, hands the three to it and keeps the store it built. Throws
    // on the first failing check (IncorrectComputerId, IncorrectPrivateKey, the file, crypto,
    // masthead and verification errors), the held credentials unchanged.
    void TestAndSetClientAuthentication(std::uint64_t& computerId, const FileLocation& masthead,
                                        const FileLocation& keyStorage,
                                        const CredentialsCallback& callback);
    void TestAndSetClientAuthentication(std::uint64_t computerId, const FileLocation& masthead,
                                        const FileLocation& keyStorage) override;
    // The check with the credentials taken on; when it throws, the trusted store is made from
    // the masthead all the same and the exception thrown again.
    void SetupForClientAuthentication(std::uint64_t computerId, const FileLocation& masthead,
                                      const FileLocation& keyStorage) override;
    // The check without taking anything on; false when it throws.
    bool TestClientAuthentication(std::uint64_t& computerId, const FileLocation& masthead,
                                  const FileLocation& keyStorage);
    // Replaces the held key and certificates by copies of these.
    void SetClientKeyAndCert(EVP_PKEY* key, X509* certificate, X509* caCertificate);

    // The store of the root, registrar and owner of each authorised signer of the masthead, with
    // the verify callback that ignores time errors; the second only of signers under the
    // built-in 4096-bit root (empty without one). Throw the masthead reader's errors.
    AutoX509_STORE MakeTrustedCertsFromMasthead(const FileLocation& masthead);
    AutoX509_STORE Prepare4096RootedTrustedCerts(const FileLocation& masthead);
    // The first PEM private key of the file (no pass phrase).
    static AutoEVP_PKEY ReadClientPrivateKey(const FileLocation& file);

    // ---- Exchanges with the relay (CertificateExchange.cpp) ----

    bool GetAuthenticationCertificate(std::uint64_t& computerId, const FileLocation& masthead,
                                      const FileLocation& keyStorage,
                                      AuthenticationHandler& handler, bool automatic, bool renew,
                                      bool required, std::string_view relayUrl,
                                      std::string& errorText) override;
    bool UpdateAuthenticationCertificate(std::uint64_t& computerId, const FileLocation& masthead,
                                         const FileLocation& keyStorage,
                                         AuthenticationHandler& handler, bool manual, bool required,
                                         std::string_view relayUrl,
                                         std::string& errorText) override;
    // The command-line forms: the manual exchange and the manual update through each proxy
    // route to the relay in turn, with `user` and `password` for the relay.
    bool GetAuthenticationCertificate(std::uint64_t& computerId, const FileLocation& masthead,
                                      const FileLocation& keyStorage, std::string_view relayUrl,
                                      std::string_view user, std::string_view password,
                                      std::string& errorText) override;
    bool UpdateAuthenticationCertificate(std::uint64_t& computerId, const FileLocation& masthead,
                                         const FileLocation& keyStorage, std::string_view relayUrl,
                                         std::string_view user, std::string_view password,
                                         std::string& errorText) override;
    // Takes the relay's answer apart, checks the new certificate and installs the files, then
    // loads them. False, with `errorText` set when it is empty, on any failure; a first
    // enrolment (`keepCertificateOnFailure` false) then leaves no client certificate.
    bool ExtractAndVerifyCertificates(std::uint64_t& computerId, const FileLocation& keyStorage,
                                      const FileLocation& masthead, std::string& errorText,
                                      bool newKey, bool keepCertificateOnFailure);
    // Tells the local relay that the certificate was refreshed; a failure is logged.
    void NotifyLocalRelayOfCertificateRefresh(const URL& relayUrl, AuthenticationHandler& handler);

    // The credentials of one exchange (the held ones as copies, or none), with the trusted
    // store's copy and HTTPS forced.
    ClientAuthenticationCredentials ExchangeCredentials(bool withClientCertificate,
                                                        bool requireAuthenticatedRelay);

private:
    void TakeCredentials(EVP_PKEY* key, X509* certificate, X509* caCertificate);

    AutoEVP_PKEY clientPrivateKey;
    AutoX509 clientCertificate;
    AutoX509 clientCACertificate;
    AutoX509_STORE trustedCertificates;
    bool configurationChanged = false;
    bool usingAuthentication = false;
};
