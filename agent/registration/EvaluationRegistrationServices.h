// The control loop's share of the registration's services: a relay selection disturbs the
// running evaluation cycle, and an agent that holds its authentication certificate has the gather
// manager create its mailbox site. The agent's own registration services derive from it for the
// rest.
#pragma once

#include "agent/registration/RegistrationServices.h"

class EvaluationRegistrationServices : public RegistrationServices {
public:
    void SetEvaluationCycleFlag() override;
    void CreateMailbox() override;
};

// Plugs EvaluationRegistrationServices in as the registration's services.
void InstallEvaluationRegistrationServices();
