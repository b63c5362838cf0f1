// The deployment record of the host's inspector context, taken fresh for each answer.
#pragma once

#include "relevance/engine/contexts/InspectorDeploymentContext.h"

// Fills a new record through the context's deployment interface; NoInspectorContext when the
// context has none.
InspectorDeploymentData DeploymentSnapshot();
