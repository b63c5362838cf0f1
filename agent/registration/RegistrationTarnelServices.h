// RegistrationTarnelServices: the agent's inspector context's services with registration's share
// added: whether the agent authenticates to its relays with a client certificate, whether it
// holds one, and a duplicate of that certificate (an empty one while it holds none).
#pragma once

#include "agent/main/inspection/AgentTarnelServices.h"

class RegistrationTarnelServices : public AgentTarnelServices {
public:
    bool IsAuthenticating() override;
    bool HasCertificate() override;
    AutoX509 AuthenticationCertificate() override;
};

// Installs RegistrationTarnelServices as the services of the agent's inspector context.
void InstallRegistrationTarnelServices();
