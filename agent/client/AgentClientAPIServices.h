// The agent's side of the compliance manager's services.
#pragma once

#include "agent/ui/compliance/ClientAPIManager.h"

// The one instance, living to the program's end.
ClientAPIServices& AgentClientAPIServicesInstance();
