// Gathering through the gather manager, and the action site's versions that the gather commands
// compare.
#include "agent/client/AgentLoopServices.h"
#include "agent/client/loop/VanishedSiteFolders.h"

#include "agent/control/gather/GatherManager.h"
#include "agent/sites/Site.h"
#include "agent/sites/versions/SiteVersionNumbers.h"

namespace {

class AgentLoopGathers final : public LoopGathers {
public:
    void GatherAll(AuthenticationHandler& authentication) override {
        RecoverVanishedSiteFolders();
        GatherManager::The().GatherAll(authentication);
    }
    void AutomaticGather(bool force, AuthenticationHandler& authentication) override {
        RecoverVanishedSiteFolders();
        GatherManager::The().AutomaticGather(force, authentication);
    }
    void GatherAction(AuthenticationHandler& authentication) override {
        RecoverVanishedSiteFolders();
        GatherManager::The().GatherAction(authentication);
    }
    void GatherOpSites(AuthenticationHandler& authentication) override {
        RecoverVanishedSiteFolders();
        GatherManager::The().GatherOpSites(authentication);
    }
    void MarkMailboxToGather() override { GatherManager::The().MarkMailboxToGather(); }
    bool GatherMatchingSites(bool& actionSite, bool& otherSite, bool& alreadyCurrent,
                             std::uint32_t version, bool multiPartVersion,
                             std::uint32_t siteChecksum,
                             AuthenticationHandler& authentication) override {
        RecoverVanishedSiteFolders();
        return GatherManager::The().GatherMatchingSites(actionSite, otherSite, alreadyCurrent,
                                                        version, multiPartVersion, siteChecksum,
                                                        authentication);
    }
    void CreateMailbox() override { GatherManager::The().CreateMailbox(); }
    std::uint32_t ActionSiteVersion(const Site* site) override { return site->m_currentVersion; }
    std::uint32_t ActionSiteMultiPartChecksum(const Site* site) override {
        return CRC(WithoutTrailingZeroes(site->m_currentManyVersion));
    }
    void SetVersionToGather(const Site* site, std::uint32_t value, bool multiPart) override {
        // The loop holds the action site read-only; the version to gather is the site's own
        // field.
        Site* target = const_cast<Site*>(site);
        target->m_requestedVersion = value;
        target->m_requestedByManyVersion = multiPart;
    }
};

} // namespace

std::unique_ptr<LoopGathers> MakeAgentLoopGathers() {
    return std::make_unique<AgentLoopGathers>();
}
