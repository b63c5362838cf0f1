// The action manager's work as evaluation scheduling sees it: while actions are created or
// deleted, or one is active, evaluation keeps to the action sites.
#include "agent/client/evaluation/ClientEvaluationServices.h"

#include "agent/actions/ActionManager.h"

bool ClientEvaluationServices::ActionWorkPending() {
    const ActionManager& actions = ActionManager::The();
    return actions.CreateDeleteCount() != 0 || actions.IsActiveAction();
}
