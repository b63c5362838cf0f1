// The agent's side of the page preprocessor's services.
#pragma once

#include "agent/ui/pages/PageRelevanceServices.h"

// Installs the one instance, which lives to the program's end.
void InstallAgentPageRelevanceServices();
