// AgentLoopServices: the service loop's services on the agent's real managers.
#pragma once

#include "agent/client/LoopServices.h"

class AgentLoopServices : public LoopServices {
public:
};
