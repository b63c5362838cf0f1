// The agent's inspector context over the client authentication state.
#include "agent/registration/RegistrationTarnelServices.h"

#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationManager.h"

bool RegistrationTarnelServices::IsAuthenticating() {
    return ClientAuthentication::The().ClientUsingAuthentication();
}

bool RegistrationTarnelServices::HasCertificate() {
    return ClientAuthentication::The().HaveAuthenticationCertificate();
}

AutoX509 RegistrationTarnelServices::AuthenticationCertificate() {
    return ClientAuthentication::The().GetAuthenticationCertificate();
}

void RegistrationTarnelServices::GetDeploymentData(InspectorDeploymentData* data) {
    RegistrationManager::The().GetDeploymentData(data);
}
