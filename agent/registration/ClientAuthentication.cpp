// The default client authentication (no key, certificate or store; flags from the options) and
// the credentials setter.
#include "agent/registration/ClientAuthentication.h"

#include "agent/control/options/OptionsManager.h"
#include "agent/crypto/certificates/Certificates.h"

#include <utility>

namespace {

ClientAuthentication* gPluggedClientAuthentication = nullptr;

} // namespace

ClientAuthenticationCredentials ClientAuthentication::GetClientAuthenticationCredentials() {
    OptionsManager& options = OptionsManager::The();
    ClientAuthenticationCredentials credentials;
    credentials.authenticationRequired = options.GetAuthenticationRequired();
    credentials.forceHttps =
        credentials.authenticationRequired || options.GetForceHttpsOnRelayCommunication();
    credentials.checkServer = credentials.forceHttps;
    return credentials;
}

AutoX509 ClientAuthentication::GetAuthenticationCertificate() {
    return CreateX509();
}

bool ClientAuthentication::GetAuthenticationCertificate(std::uint64_t&, const FileLocation&,
                                                        const FileLocation&, AuthenticationHandler&,
                                                        bool, bool, bool, std::string_view,
                                                        std::string&) {
    return false;
}

bool ClientAuthentication::UpdateAuthenticationCertificate(std::uint64_t&, const FileLocation&,
                                                           const FileLocation&,
                                                           AuthenticationHandler&, bool, bool,
                                                           std::string_view, std::string&) {
    return false;
}

bool ClientAuthentication::GetAuthenticationCertificate(std::uint64_t&, const FileLocation&,
                                                        const FileLocation&, std::string_view,
                                                        std::string_view, std::string_view,
                                                        std::string& message) {
    message.clear();
    return false;
}

bool ClientAuthentication::UpdateAuthenticationCertificate(std::uint64_t&, const FileLocation&,
                                                           const FileLocation&, std::string_view,
                                                           std::string_view, std::string_view,
                                                           std::string& message) {
    message.clear();
    return false;
}

void ClientAuthentication::TestAndSetClientAuthentication(std::uint64_t, const FileLocation&,
                                                          const FileLocation&) {
    throw NoClientCredentials();
}

void ClientAuthentication::SetupForClientAuthentication(std::uint64_t, const FileLocation&,
                                                        const FileLocation&) {
    throw NoClientCredentials();
}

ClientAuthentication& ClientAuthentication::The() {
    static ClientAuthentication defaults;
    return gPluggedClientAuthentication ? *gPluggedClientAuthentication : defaults;
}

void ClientAuthentication::Set(ClientAuthentication* implementation) {
    gPluggedClientAuthentication = implementation;
}

bool ClientAuthentication::IsPlugged() {
    return gPluggedClientAuthentication != nullptr;
}

ClientAuthenticationSetter::ClientAuthenticationSetter(AuthenticationHandler& handler,
                                                       ClientAuthenticationCredentials credentials)
    : handler_(handler), previous_(std::move(handler.ClientCredentials())) {
    handler_.ClientCredentials() = std::move(credentials);
}

ClientAuthenticationSetter::~ClientAuthenticationSetter() {
    handler_.ClientCredentials() = std::move(previous_);
}
