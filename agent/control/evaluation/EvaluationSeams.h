// The evaluation manager's share of the services that subscriptions and gathering ask of the
// agent: the cycle flag after a change of the site set, and the switch to the action sites after
// a gather. Each class overrides only that share; the agent's own services derive from them for
// the rest. (Reporting and relay selection have theirs beside their services; the control
// manager's are the agent's own.)
#pragma once

#include "agent/sites/gather/SiteGatherHooks.h"
#include "agent/sites/subscription/SubscriptionServices.h"

class EvaluationSubscriptionServices : public SubscriptionServices {
public:
    void MarkSiteSetChanged() override;
};

// Sets the gather hook that switches evaluation to the action sites.
void SetEvaluationGatherHooks(SiteGatherHooks& hooks);

// Plugs the gather hook above into the installed gather hooks (the agent's subscription services
// derive from the share above). The agent's start-up calls it before the evaluation manager is
// first used.
void InstallEvaluationSeams();
