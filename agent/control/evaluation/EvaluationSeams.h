// The evaluation manager's share of the services that the control manager, subscriptions and
// gathering ask of the agent: the sleep's time charge and the saving of the evaluation states,
// the cycle flag after a change of the site set, and the switch to the action sites after a
// gather. Each class overrides only that share; the agent's own services derive from them for
// the rest. (Reporting and relay selection have theirs beside their services.)
#pragma once

#include "agent/control/ControlServices.h"
#include "agent/sites/gather/SiteGatherHooks.h"
#include "agent/sites/subscription/SubscriptionServices.h"

class EvaluationControlServices : public ControlServices {
public:
    int StartEvaluationTimeInterval(int kind) override;
    void SaveEvaluationStates() override;
};

class EvaluationSubscriptionServices : public SubscriptionServices {
public:
    void MarkSiteSetChanged() override;
};

// Sets the gather hook that switches evaluation to the action sites.
void SetEvaluationGatherHooks(SiteGatherHooks& hooks);

// Plugs the control services above into the control manager, and the gather hook into the
// installed gather hooks (the agent's subscription services derive from the share above). The
// agent's start-up calls it before the evaluation manager is first used.
void InstallEvaluationSeams();
