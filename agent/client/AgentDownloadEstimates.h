// The agent's side of the user-interface manager's download estimates.
#pragma once

// Installs the one instance, which lives to the program's end.
void InstallAgentDownloadEstimates();
