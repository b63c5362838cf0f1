// RegistrationTarnelServices: the agent's inspector context's services with registration's share
// added: whether the agent authenticates to its relays with a client certificate, whether it
// holds one, a duplicate of that certificate (an empty one while it holds none), and the
// deployment record of the registration state and the action-site masthead.
#pragma once

#include "agent/main/inspection/AgentTarnelServices.h"

class RegistrationTarnelServices : public AgentTarnelServices {
public:
    bool IsAuthenticating() override;
    bool HasCertificate() override;
    AutoX509 AuthenticationCertificate() override;
    // RegistrationManager's deployment record.
    void GetDeploymentData(InspectorDeploymentData* data) override;
};
