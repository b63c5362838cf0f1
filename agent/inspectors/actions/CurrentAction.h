// The action being evaluated, for the inspector families that build on it.
#pragma once

#include "relevance/engine/registry/InspectorActionContext.h"

// A copy of the evaluated action's record: NoInspectorContext without the action interface,
// NoSuchObject when no action is being evaluated.
InspectorActionData CurrentActionData();
