// ClientAuthentication: the agent's client-authentication state as registration sees it (its key
// and certificate, the key exchange and the certificate renewal), and ClientAuthenticationSetter,
// which lends an AuthenticationHandler a set of credentials for the length of one transfer. The
// client-authentication code plugs in its own implementation; until then the agent holds no key,
// certificate or store and the flags come from the options.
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

// The client authentication in use holds no stored credentials to load.
class NoClientCredentials : public DebuggableException {};

class ClientAuthentication {
public:
    virtual ~ClientAuthentication() = default;

    // Copies of the key, certificates and store; `authenticationRequired` the stored requirement,
    // `forceHttps` and `checkServer` that requirement or "_ZELClient_Comm_ForceHttpsOnRelay",
    // `serverRecognised` false.
    virtual ClientAuthenticationCredentials GetClientAuthenticationCredentials();
    // The agent holds a client key and certificate.
    virtual bool HaveAuthenticationCertificate() { return false; }
    // An owned duplicate of the client certificate, or a new empty certificate when none is held
    // (the default). Throws CreateX509Failed or DuplicateX509_Failed when the library cannot make
    // one.
    virtual AutoX509 GetAuthenticationCertificate();
    // The signature of `data` with the client key (SHA-256), as lower-case hex; empty without a
    // certificate.
    virtual std::string SignEndpointData(std::string_view) { return {}; }

    // The key exchange and the renewal; either may change `computerId` (0: the server no longer
    // knows the agent); `message` receives the server's text on failure.
    virtual bool GetAuthenticationCertificate(std::uint64_t& computerId,
                                              const FileLocation& masthead,
                                              const FileLocation& keyStorage,
                                              AuthenticationHandler& handler, bool,
                                              bool haveCertificate, bool authenticationRequired,
                                              std::string_view baseUrl, std::string& message);
    virtual bool UpdateAuthenticationCertificate(std::uint64_t& computerId,
                                                 const FileLocation& masthead,
                                                 const FileLocation& keyStorage,
                                                 AuthenticationHandler& handler, bool,
                                                 bool authenticationRequired,
                                                 std::string_view baseUrl, std::string& message);
    // The key exchange and the renewal of the registration commands and of enrolment: the request
    // to the relay at `url` carries the user name and the password. On success the key storage
    // holds the new credentials and `computerId` the id the exchange produced; on failure
    // `message` receives the server's text (empty when it sent none). The default has no key
    // exchange and fails with an empty message.
    virtual bool GetAuthenticationCertificate(std::uint64_t& computerId,
                                              const FileLocation& masthead,
                                              const FileLocation& keyStorage, std::string_view url,
                                              std::string_view user, std::string_view password,
                                              std::string& message);
    virtual bool UpdateAuthenticationCertificate(std::uint64_t& computerId,
                                                 const FileLocation& masthead,
                                                 const FileLocation& keyStorage,
                                                 std::string_view url, std::string_view user,
                                                 std::string_view password, std::string& message);
    // Loads and checks the stored credentials of `computerId` for use; throws when they are
    // missing or do not verify (the certificate checks' X509VerifyError among them). The default
    // holds no credentials and throws NoClientCredentials.
    virtual void TestAndSetClientAuthentication(std::uint64_t computerId,
                                                const FileLocation& masthead,
                                                const FileLocation& keyStorage);
    // Loads the stored credentials of `computerId` for use, without the checks; throws as above.
    virtual void SetupForClientAuthentication(std::uint64_t computerId,
                                              const FileLocation& masthead,
                                              const FileLocation& keyStorage);
    // Records whether the agent uses client authentication.
    virtual void SetClientUsingAuthentication(bool on) { usingAuthentication = on; }
    // What SetClientUsingAuthentication recorded last; false before the first registration.
    virtual bool ClientUsingAuthentication() const { return usingAuthentication; }
    virtual bool ReadyForShaNextClientCert() { return false; }
    // Whether the held credentials changed since the flag was last cleared; `clear` clears it.
    virtual bool ConfigurationChanged(bool) { return false; }
    // Forgets the held credentials and deletes the stored ones; the default holds none.
    virtual void ResetClientAuthentication(const FileLocation&) {}
    // Makes the store of certificates trusted for relays from the masthead; the default keeps
    // none and answers false.
    virtual bool PrepareTrustedCerts(const FileLocation&) { return false; }
    virtual TimeInterval ClientCertValidityPeriod() { return TimeInterval(0); }
    virtual Instant ClientCertNotAfter() { return Instant(0); }

    // The implementation in use: the one plugged in, or the default.
    static ClientAuthentication& The();
    // Plugs one in (null: the default); the caller keeps it alive.
    static void Set(ClientAuthentication* implementation);
    // Whether one is plugged in.
    static bool IsPlugged();

private:
    bool usingAuthentication = false;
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
