// The action data that inspectors read: the running action, the action whose relevance is being
// evaluated, and any action by id.
#include "agent/actions/ActionManager.h"

#include "relevance/engine/registry/InspectorActionContext.h"

bool ActionManager::GetActiveActionData(InspectorActionData* /*data*/) {
    return false;
}

bool ActionManager::GetCurrentActionData(InspectorActionData* /*data*/) {
    return false;
}

bool ActionManager::GetActionDataById(std::uint64_t /*id*/, InspectorActionData* /*data*/,
                                      void (* /*progress*/)()) {
    return false;
}
