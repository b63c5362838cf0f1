// A test-side base of the client authentication: it holds no key, certificate or store, takes
// its flags from the options, and every exchange fails. A test double overrides what its test
// looks at.
#pragma once

#include "agent/control/options/OptionsManager.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/registration/ClientAuthentication.h"

#include <cstdint>
#include <string>
#include <string_view>

// The stored credentials of a double that holds none.
class NoTestCredentials : public DebuggableException {};

struct ClientAuthenticationBase : ClientAuthentication {
    ClientAuthenticationCredentials GetClientAuthenticationCredentials() override {
        OptionsManager& options = OptionsManager::The();
        ClientAuthenticationCredentials credentials;
        credentials.authenticationRequired = options.GetAuthenticationRequired();
        credentials.forceHttps =
            credentials.authenticationRequired || options.GetForceHttpsOnRelayCommunication();
        credentials.checkServer = credentials.forceHttps;
        return credentials;
    }
    bool HaveAuthenticationCertificate() override { return false; }
    AutoX509 GetAuthenticationCertificate() override { return CreateX509(); }
    std::string SignEndpointData(std::string_view) override { return {}; }
    bool GetAuthenticationCertificate(std::uint64_t&, const FileLocation&, const FileLocation&,
                                      AuthenticationHandler&, bool, bool, bool, std::string_view,
                                      std::string&) override {
        return false;
    }
    bool UpdateAuthenticationCertificate(std::uint64_t&, const FileLocation&, const FileLocation&,
                                         AuthenticationHandler&, bool, bool, std::string_view,
                                         std::string&) override {
        return false;
    }
    bool GetAuthenticationCertificate(std::uint64_t&, const FileLocation&, const FileLocation&,
                                      std::string_view, std::string_view, std::string_view,
                                      std::string& message) override {
        message.clear();
        return false;
    }
    bool UpdateAuthenticationCertificate(std::uint64_t&, const FileLocation&, const FileLocation&,
                                         std::string_view, std::string_view, std::string_view,
                                         std::string& message) override {
        message.clear();
        return false;
    }
    void TestAndSetClientAuthentication(std::uint64_t, const FileLocation&,
                                        const FileLocation&) override {
        throw NoTestCredentials();
    }
    void SetupForClientAuthentication(std::uint64_t, const FileLocation&,
                                      const FileLocation&) override {
        throw NoTestCredentials();
    }
    void SetClientUsingAuthentication(bool on) override { usingAuthentication = on; }
    bool ClientUsingAuthentication() const override { return usingAuthentication; }
    bool ReadyForShaNextClientCert() override { return false; }
    bool ConfigurationChanged(bool) override { return false; }
    void ResetClientAuthentication(const FileLocation&) override {}
    bool PrepareTrustedCerts(const FileLocation&) override { return false; }
    TimeInterval ClientCertValidityPeriod() override { return TimeInterval(0); }
    Instant ClientCertNotAfter() override { return Instant(0); }

    bool usingAuthentication = false;
};
