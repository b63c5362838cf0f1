// The start-up's installation of the agent's services for the control manager's commands, the
// command poll, the operator sites, the property manager and the user-interface callbacks; each
// is implemented over the agent's managers in a file of its own.
#pragma once

class ControlManager;

// The command services of `control` (agent/client/commands) and the command poll's services.
void InstallAgentCommandServices(ControlManager& control);
// The operator-site resolution's services.
void InstallAgentOperatorSiteServices();
// The property manager's services.
void InstallAgentPropertyManagerServices();
// The user-interface callbacks' services.
void InstallAgentUIConnectServices();
