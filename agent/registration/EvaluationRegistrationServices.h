// The evaluation manager's share of the registration's services: a relay selection disturbs the
// running evaluation cycle. The agent's own registration services derive from it for the rest.
#pragma once

#include "agent/registration/RegistrationServices.h"

class EvaluationRegistrationServices : public RegistrationServices {
public:
    void SetEvaluationCycleFlag() override;
};

// Plugs EvaluationRegistrationServices in as the registration's services.
void InstallEvaluationRegistrationServices();
