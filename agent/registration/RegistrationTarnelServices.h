// RegistrationTarnelServices: the agent's inspector context's services with registration's share
// added: whether the agent authenticates to its relays with a client certificate, and whether it
// holds one. The certificate's fields stay those of an empty certificate until the client
// authentication code can hand its certificate over.
#pragma once

#include "agent/main/inspection/AgentTarnelServices.h"

class RegistrationTarnelServices : public AgentTarnelServices {
public:
    bool IsAuthenticating() override;
    bool HasCertificate() override;
};

// Installs RegistrationTarnelServices as the services of the agent's inspector context.
void InstallRegistrationTarnelServices();
