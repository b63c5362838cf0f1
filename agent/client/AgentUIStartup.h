// The agent's services for the user-interface start-up: the client settings it reads, the
// postponed-action reminders of the options manager, and the action manager that learns whether
// offers can be shown.
#pragma once

#include "agent/ui/UIManager.h"

UIStartupServices& AgentUIStartupServices();
