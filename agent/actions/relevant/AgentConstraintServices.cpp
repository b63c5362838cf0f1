// The agent's side of re-checking a waiting condition, over the sites, the advice list's
// evaluation context, the guard receiver, the options, registration, the control manager, the
// user-interface channel and the client download manager.
#include "agent/actions/relevant/AgentConstraintServices.h"

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/relevant/AgentDownloadAvailability.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/control/ControlManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/eval/context/TarnelContext.h"
#include "agent/main/GuardReceiver.h"
#include "agent/main/inspection/AgentTarnelServices.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/NewEvaluationContext.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/notation/Notation.h"
#include "agent/ui/UIMain.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URL.h"

namespace {

// _ZELClient_Download_SizeLimitMB.
constexpr NumericOptionId cSizeLimitMBOption = 56;

Site* SiteOf(const std::string& url) {
    if (url.empty()) return nullptr;
    return Site::FindSite(URL(StdToUTF8Ref(url)));
}

// The site as the options manager's lock of sites sees it.
class LockedSiteView : public LockSiteView {
public:
    explicit LockedSiteView(const Site& site) : site_(site) {}
    URL SiteURL() const override { return URL(site_.SiteLocatorText()); }
    bool IsActionSiteFamily() const override { return site_.IsActionSite(); }
    bool IsCustomSite() const override { return site_.IsCustomSite(); }

private:
    const Site& site_;
};

bool GlobalActionLockOn() {
    ActionLockValue lock;
    if (!OptionsManager::The().GetActionLockExpireDate(lock)) return false;
    return lock.HoldsAt(Instant::Now());
}

} // namespace

AgentConstraintServices::AgentConstraintServices()
    : AgentConstraintServices(&TheAgentInspectorContext()) {}

std::optional<bool> AgentConstraintServices::Evaluate(const std::string& site,
                                                      const std::string& relevance,
                                                      std::uint64_t originId,
                                                      std::uint32_t adviceIndex) {
    const Site* found = SiteOf(site);
    if (found == nullptr) return std::nullopt;
    const OriginDravinID origin(originId);
    const NewEvaluationContext scope(found->SiteMapEntry(), adviceIndex, false);
    GuardReceiver guard(context_);
    guard.Start();
    guard.ReceiveUTF8(StdToUTF8Ref(relevance));
    guard.ReceiveEnd();
    guard.Test();
    return guard.IsRelevant();
}

bool AgentConstraintServices::SiteFound(const std::string& url) {
    return SiteOf(url) != nullptr;
}

std::optional<bool> AgentConstraintServices::SiteByNameIsActionSite(const std::string& name) {
    const Site* site = Site::FindSiteWithName(StdToUTF8Ref(name));
    if (site == nullptr) return std::nullopt;
    return site->IsActionSite();
}

bool AgentConstraintServices::LocalLogin() {
    return ExistsUILocalLogin();
}

bool AgentConstraintServices::RemoteLogin() {
    return ExistsUIRemoteLogin();
}

std::optional<bool> AgentConstraintServices::ActionLocked(const std::string& site) {
    if (site.empty()) return GlobalActionLockOn();
    const Site* found = SiteOf(site);
    if (found == nullptr) return std::nullopt;
    return GlobalActionLockOn() &&
           !OptionsManager::The().GetActionLockOmitSite(UTF8ToStd(found->Name()));
}

bool AgentConstraintServices::MirrorDownloadUrlConfigured() {
    return !OptionsManager::The().MirrorDownloadUrl().IsEmpty();
}

Instant AgentConstraintServices::ApparentServerDate() {
    return RegistrationManager::The().GetApparentServerDate();
}

bool AgentConstraintServices::DownloadsAvailable(std::uint64_t actionId,
                                                 const std::list<RelevantDownloadItem>& downloads) {
    DownloadConfiguration configuration;
    AgentDownloadAvailability availability(configuration);
    return ::DownloadsAvailable(actionId, downloads, availability);
}

DownloadManager::Status AgentConstraintServices::JobStatus(std::uint64_t actionId,
                                                           const std::string& site) {
    const Site* found = SiteOf(site);
    const std::string folder = found != nullptr ? UTF8ToStd(found->Name()) : std::string();
    std::uint32_t retryWaitMinutes = 0;
    std::uint32_t countBeforeRecovery = 0;
    return ClientDownloadManager::The().DownloadStatus(actionId, folder, retryWaitMinutes,
                                                       countBeforeRecovery, nonTimerTrigger_);
}

void AgentConstraintServices::UpdatePeerDownloadStatus(std::uint64_t actionId) {
    VornhiveDownloadCache::The().PeerUpdateDownloadStatus(actionId);
}

std::uint32_t AgentConstraintServices::ActionStateFlags(const NotationReference& notation) {
    return notation->GetActionState().m_actionFlags;
}

std::string AgentConstraintServices::SizeLimitMBText() {
    return std::to_string(OptionCache::The().GetValueNumeric(cSizeLimitMBOption));
}

bool AgentConstraintServices::IsPreferredRelay() {
    return ControlManager::The().IsPreferredRelay();
}

bool AgentConstraintServices::AnyLockedSites() {
    return OptionsManager::The().IsLockedSiteEnabled();
}

std::optional<bool> AgentConstraintServices::SiteLocked(const std::string& site) {
    const Site* found = SiteOf(site);
    if (found == nullptr) return std::nullopt;
    return OptionsManager::The().IsLockedSite(LockedSiteView(*found));
}
