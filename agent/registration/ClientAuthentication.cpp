// The plugged-in client authentication and the credentials setter.
#include "agent/registration/ClientAuthentication.h"

#include <utility>

namespace {

ClientAuthentication* gPluggedClientAuthentication = nullptr;

} // namespace

ClientAuthentication& ClientAuthentication::The() {
    if (gPluggedClientAuthentication == nullptr) throw MissingClientAuthentication();
    return *gPluggedClientAuthentication;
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
