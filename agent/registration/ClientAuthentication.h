// ClientAuthentication: the agent's client-authentication state as registration sees it (its key
// and certificate, the key exchange and the certificate renewal), and ClientAuthenticationSetter,
// which lends an AuthenticationHandler a set of credentials for the length of one transfer. The
// client-authentication code plugs in its own implementation (ClientCertificateAuthentication);
// a use while none is plugged in raises MissingClientAuthentication.
#pragma once

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/cryptoseam/AutoX509.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>
#include <string_view>

// The client authentication was reached while none was plugged in.
class MissingClientAuthentication : public DebuggableException {};

class ClientAuthentication {
public:
    virtual ~ClientAuthentication() = default;

    // Copies of the key, certificates and store; `authenticationRequired` the stored requirement,
    // `forceHttps` and `checkServer` that requirement or "_ZELClient_Comm_ForceHttpsOnRelay",
    // `serverRecognised` false.
    virtual ClientAuthenticationCredentials GetClientAuthenticationCredentials() = 0;
    // The agent holds a client key and certificate.
    virtual bool HaveAuthenticationCertificate() = 0;
    // An owned duplicate of the client certificate, or a new empty certificate when none is held.
    // Throws CreateX509Failed or DuplicateX509_Failed when the library cannot make one.
    virtual AutoX509 GetAuthenticationCertificate() = 0;
    // The signature of `data` with the client key (SHA-256), as lower-case hex; empty without a
    // certificate.
    virtual std::string SignEndpointData(std::string_view data) = 0;

    // The key exchange and the renewal; either may change `computerId` (0: the server no longer
    // knows the agent); `message` receives the server's text on failure.
    virtual bool GetAuthenticationCertificate(std::uint64_t& computerId,
                                              const FileLocation& masthead,
                                              const FileLocation& keyStorage,
                                              AuthenticationHandler& handler, bool,
                                              bool haveCertificate, bool authenticationRequired,
                                              std::string_view baseUrl, std::string& message) = 0;
    virtual bool
    UpdateAuthenticationCertificate(std::uint64_t& computerId, const FileLocation& masthead,
                                    const FileLocation& keyStorage, AuthenticationHandler& handler,
                                    bool, bool authenticationRequired, std::string_view baseUrl,
                                    std::string& message) = 0;
    // The key exchange and the renewal of the registration commands and of enrolment: the request
    // to the relay at `url` carries the user name and the password. On success the key storage
    // holds the new credentials and `computerId` the id the exchange produced; on failure
    // `message` receives the server's text (empty when it sent none).
    virtual bool GetAuthenticationCertificate(std::uint64_t& computerId,
                                              const FileLocation& masthead,
                                              const FileLocation& keyStorage, std::string_view url,
                                              std::string_view user, std::string_view password,
                                              std::string& message) = 0;
    virtual bool UpdateAuthenticationCertificate(std::uint64_t& computerId,
                                                 const FileLocation& masthead,
                                                 const FileLocation& keyStorage,
                                                 std::string_view url, std::string_view user,
                                                 std::string_view password,
                                                 std::string& message) = 0;
    // Loads and checks the stored credentials of `computerId` for use; throws when they are
    // missing or do not verify (the certificate checks' X509VerifyError among them).
    virtual void TestAndSetClientAuthentication(std::uint64_t computerId,
                                                const FileLocation& masthead,
                                                const FileLocation& keyStorage) = 0;
    // Loads the stored credentials of `computerId` for use, without the checks; throws as above.
    virtual void SetupForClientAuthentication(std::uint64_t computerId,
                                              const FileLocation& masthead,
                                              const FileLocation& keyStorage) = 0;
    // Records whether the agent uses client authentication.
    virtual void SetClientUsingAuthentication(bool on) = 0;
    // What SetClientUsingAuthentication recorded last; false before the first registration.
    virtual bool ClientUsingAuthentication() const = 0;
    // The held certificate must give way to one under the masthead's 4096-bit root: it does not
    // chain to that root while the masthead has one.
    virtual bool ReadyForShaNextClientCert() = 0;
    // Whether the held credentials changed since the flag was last cleared; `clear` clears it.
    virtual bool ConfigurationChanged(bool clear) = 0;
    // Forgets the held credentials and deletes the stored ones.
    virtual void ResetClientAuthentication(const FileLocation& keyStorage) = 0;
    // Makes the store of certificates trusted for relays from the masthead; false when it
    // cannot.
    virtual bool PrepareTrustedCerts(const FileLocation& masthead) = 0;
    // The held certificate's validity period and end.
    virtual TimeInterval ClientCertValidityPeriod() = 0;
    virtual Instant ClientCertNotAfter() = 0;

    // The implementation plugged in; throws MissingClientAuthentication when there is none.
    static ClientAuthentication& The();
    // Plugs one in (null: none); the caller keeps it alive.
    static void Set(ClientAuthentication* implementation);
    // Whether one is plugged in.
    static bool IsPlugged();
};

// Installs `credentials` in `handler` and puts the handler's previous ones back when destroyed.
class ClientAuthenticationSetter {
public:
    ClientAuthenticationSetter(AuthenticationHandler& handler,
                               ClientAuthenticationCredentials credentials);
    ~ClientAuthenticationSetter();
    ClientAuthenticationSetter(const ClientAuthenticationSetter&) = delete;
    ClientAuthenticationSetter& operator=(const ClientAuthenticationSetter&) = delete;

private:
    AuthenticationHandler& handler_;
    ClientAuthenticationCredentials previous_;
};
