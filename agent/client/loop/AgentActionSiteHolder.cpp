// The master action site as the action manager holds it, made again from the action masthead,
// and the subscribed sites dropped from the advice pool.
#include "agent/client/AgentLoopServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/client/SitesFromMasthead.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/AdvicePool.h"

#include <vector>

namespace {

class AgentActionSiteHolder final : public ActionSiteHolder {
public:
    const Site* GetActionSite() override { return ActionManager::The().GetActionSite(); }
    void SetActionSite(const Site* site) override {
        // The action manager keeps the site it is given; the loop only hands it over.
        ActionManager::The().SetActionSite(const_cast<Site*>(site));
    }
    const Site* AddActionSiteFromMasthead() override {
        Site* site = AddSiteFromMasthead(UnixPlatform::ActionMasthead(), true);
        if (site == nullptr) return nullptr;
        site->m_siteType.SetMasterActionType();
        ActionManager::The().SetActionSite(site);
        site->MarkForAutomaticGather();
        return site;
    }
    void DeleteAllSitesFromPool() override {
        // Deleting a site unlinks it: collect the list first.
        std::vector<Site*> sites;
        for (Site* site = Site::m_list; site != nullptr; site = site->Next())
            sites.push_back(site);
        for (Site* site : sites)
            AdvicePool::DeleteSite(*site);
    }
};

} // namespace

std::unique_ptr<ActionSiteHolder> MakeAgentActionSiteHolder() {
    return std::make_unique<AgentActionSiteHolder>();
}
