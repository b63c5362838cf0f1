// Erasing and gathering again the sites whose folder vanished under the running agent.
#include "agent/client/loop/VanishedSiteFolders.h"

#include "agent/actions/ActionManager.h"
#include "agent/client/SitesFromMasthead.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/AdvicePool.h"

#include <vector>

namespace {

// Content sites other than the action sites and custom sites are gathered under the masthead
// they keep in their own data folder.
bool KeepsOwnMasthead(const Site& site) {
    return !site.m_siteType.IsActionSite() && !site.m_siteType.IsCustomSite();
}

void Recover(Site& site) {
    if (&site == ActionManager::The().GetActionSite()) {
        AdvicePool::EraseVanishedSite(site);
        // The existing site is updated: its masthead copies are written again.
        AddSiteFromMasthead(UnixPlatform::ActionMasthead(), true);
        return;
    }
    if (KeepsOwnMasthead(site)) {
        AdvicePool::DeleteSite(site);
        return;
    }
    AdvicePool::EraseVanishedSite(site);
}

} // namespace

void RecoverVanishedSiteFolders() {
    if (ActionManager::The().IsActiveAction()) return;
    // Deleting a site unlinks it: collect the list first.
    std::vector<Site*> vanished;
    for (Site* site = Site::m_list; site != nullptr; site = site->Next())
        if (site->NoticeVanishedFolder()) vanished.push_back(site);
    for (Site* site : vanished)
        Recover(*site);
}
