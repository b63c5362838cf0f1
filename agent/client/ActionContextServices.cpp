// The action commands' evaluation context in the running agent: the start-up's services it
// reaches above the action subsystems (subscribing a site from its masthead, resolving the
// operator sites against the action-site masthead), and its installation into the action manager.
#include "agent/actions/ActionManager.h"
#include "agent/actions/context/ClientEvaluationContext.h"
#include "agent/client/AgentServices.h"
#include "agent/client/InitialisationServices.h"
#include "agent/client/SitesFromMasthead.h"
#include "agent/control/log/AgentLogObject.h"
#include "agent/sites/Site.h"
#include "foundation/formats/url/URL.h"

#include <memory>

namespace {

class AgentClientContextServices final : public ClientContextAgentServices {
public:
    Site* AddSiteFromMasthead(const FileLocation& masthead, bool actionSite) override {
        return ::AddSiteFromMasthead(masthead, actionSite);
    }
    void ResolveOperatorSites() override { ::ResolveOperatorSites(); }
};

} // namespace

void ResolveOperatorSites() {
    InitialisationServices& services = InitialisationServices::Current();
    const Site* actionSite = services.ActionSite();
    if (actionSite == nullptr) return;
    services.ResolveOperatorSites(services.ActionMasthead(), URL(actionSite->SiteLocatorText()));
}

void InstallActionEvaluationContext(A2AServer& a2a) {
    ActionManager& actions = ActionManager::The();
    if (actions.GetEvalContext() != nullptr) return;
    static AgentClientContextServices services;
    actions.SetEvalContext(std::make_unique<ClientEvaluationContext>(
        services, a2a, std::make_unique<AgentLogObject>()));
}
