// ClientAuthentication: the agent's client-authentication state as registration sees it (its key
// and certificate, the key exchange and the certificate renewal), and ClientAuthenticationSetter,
// which lends an AuthenticationHandler a set of credentials for the length of one transfer. The
// client-authentication code plugs in its own implementation; until then the agent holds no key,
// certificate or store and the flags come from the options.
#pragma once

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>
#include <string_view>

class ClientAuthentication {
public:
    virtual ~ClientAuthentication() = default;

    // Copies of the key, certificates and store; `authenticationRequired` the stored requirement,
    // `forceHttps` and `checkServer` that requirement or "_ZELClient_Comm_ForceHttpsOnRelay",
    // `serverRecognised` false.
    virtual ClientAuthenticationCredentials GetClientAuthenticationCredentials();
    // The agent holds a client key and certificate.
    virtual bool HaveAuthenticationCertificate() { return false; }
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
    // Records whether the agent uses client authentication.
    virtual void SetClientUsingAuthentication(bool) {}
    virtual bool ReadyForShaNextClientCert() { return false; }
    virtual TimeInterval ClientCertValidityPeriod() { return TimeInterval(0); }
    virtual Instant ClientCertNotAfter() { return Instant(0); }

    // The implementation in use: the one plugged in, or the default.
    static ClientAuthentication& The();
    // Plugs one in (null: the default); the caller keeps it alive.
    static void Set(ClientAuthentication* implementation);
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
