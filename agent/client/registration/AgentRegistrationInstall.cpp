// The agent's one set of registration services.
#include "agent/client/registration/AgentRegistrationServices.h"

AgentRegistrationServices& TheAgentRegistrationServices() {
    static AgentRegistrationServices services;
    return services;
}
