// The agent log's services over the agent: the options manager's limits, balance settings and
// computer id, the computer's addresses and name, the transcoding set-up and its character sets,
// the action-command table, the action manager's action site and the running action's ids.
#pragma once

// Plugs them in; the log writes its banner with them from then on.
void InstallLogServices();
