// The recorded waiting condition of a relevant action and its cheap re-check, by reason code.
#include "agent/actions/groups/TestConstraintCache.h"

#include "agent/actions/relevant/PendingList.h"

#include <algorithm>
#include <charconv>

namespace {

// The index of `text` in `pool`, appended when absent.
std::uint32_t Pooled(std::vector<std::string>& pool, const std::string& text) {
    const auto found = std::find(pool.begin(), pool.end(), text);
    if (found != pool.end()) return static_cast<std::uint32_t>(found - pool.begin());
    pool.push_back(text);
    return static_cast<std::uint32_t>(pool.size() - 1);
}

enum Reason : std::uint32_t {
    groupActivation = 1,
    userRequirement = 4,
    siteMissing = 202,
    actionLock = 203,
    waitingForLogin = 206,
    waitingForTime = 208,
    downloadsPending = 209,
    restartRequired = 211,
    loginRequired = 212,
    siteByName = 235,
    scriptNotTranscodable = 237,
    preferredRelay = 241,
    lockedSite = 245,
    downloadsUnavailable = 247,
};

} // namespace

void GroupActivationConstraint::AddSubAction(std::uint64_t originId, std::uint32_t subActionOffset,
                                             const std::string& relevance,
                                             const std::string& siteContext) {
    const bool knownSite =
        std::find(siteContexts_.begin(), siteContexts_.end(), siteContext) != siteContexts_.end();
    if (!knownSite && siteContexts_.size() >= cMaxSiteContexts) {
        overflowed_ = true;
        return;
    }
    entries_.push_back({originId, subActionOffset, Pooled(siteContexts_, siteContext),
                        Pooled(relevances_, relevance)});
}

const std::string& GroupActivationConstraint::GetSiteContext(std::size_t i) const {
    return siteContexts_.at(entries_.at(i).siteContext);
}

const std::string& GroupActivationConstraint::GetRelevanceExpression(std::size_t i) const {
    return relevances_.at(entries_.at(i).relevance);
}

void TestConstraint::Reset() {
    originId = 0;
    reason = 0;
    remoteConsoles = 0;
    actionId = 0;
    isSet = useRecordedStatus = mirrorCheck = hasUserInterface = activateWhen = false;
    subject.clear();
    relevance.clear();
    groupConstraint.reset();
}

void TestConstraint::SetConstraint(std::uint64_t id, std::uint32_t code, const std::string& text,
                                   const std::string& expression) {
    Reset();
    actionId = id;
    reason = code;
    subject = text;
    relevance = expression;
    isSet = true;
}

void TestConstraint::SetActivateWhenConstraint(std::uint64_t id, std::uint32_t code,
                                               const std::string& text,
                                               const std::string& expression) {
    SetConstraint(id, code, text, expression);
    activateWhen = true;
}

void TestConstraint::SetActivateWhenConstraint(std::uint64_t id, std::uint32_t code,
                                               const std::string& text,
                                               const std::string& expression,
                                               const std::string& originIdText) {
    SetActivateWhenConstraint(id, code, text, expression);
    std::uint64_t value = 0;
    const char* end = originIdText.data() + originIdText.size();
    const auto [at, error] = std::from_chars(originIdText.data(), end, value);
    if (error == std::errc() && at == end && !originIdText.empty()) originId = value;
}

bool TestConstraint::ConstraintNotChanged(const NotationReference& notation,
                                          std::uint32_t adviceIndex,
                                          const std::list<RelevantDownloadItem>& downloads,
                                          ConstraintServices& services) {
    if (StillHolds(notation, adviceIndex, downloads, services)) return true;
    Reset();
    return false;
}

bool TestConstraint::GenericHolds(std::uint32_t adviceIndex, ConstraintServices& services) {
    if (reason == 0 || !isSet) return false;
    const std::optional<bool> value = services.Evaluate(subject, relevance, originId, adviceIndex);
    return value.has_value() && !*value;
}

bool TestConstraint::GroupHolds(std::uint32_t adviceIndex, ConstraintServices& services) {
    const GroupActivationConstraint& group = *groupConstraint;
    for (std::size_t i = 0; i < group.Count(); ++i) {
        const std::optional<bool> value =
            services.Evaluate(group.GetSiteContext(i), group.GetRelevanceExpression(i),
                              group.GetDravinContext(i), adviceIndex + group.GetSubActionOffset(i));
        if (!value.has_value() || *value) return false;
    }
    return true;
}

bool TestConstraint::UserHolds(ConstraintServices& services) const {
    if (subject.empty()) return true;
    if (subject == "RequireUser")
        return hasUserInterface ||
               (!services.LocalLogin() && (remoteConsoles == 0 || !services.RemoteLogin()));
    if (subject == "RequireNoUser")
        return services.LocalLogin() || (remoteConsoles != 0 && services.RemoteLogin());
    return true;
}

bool TestConstraint::DownloadsPendingHold(const std::list<RelevantDownloadItem>& downloads,
                                          ConstraintServices& services) {
    if (!services.SiteFound(subject)) return false;
    const DownloadManager::Status status = services.JobStatus(actionId, subject);
    if (useRecordedStatus) {
        if (status == DownloadManager::Downloading || status == DownloadManager::WaitingToRetry)
            services.UpdatePeerDownloadStatus(actionId);
        return status == lastDownloadStatus || status == DownloadManager::WaitingToRetry;
    }
    switch (status) {
    case DownloadManager::NotInitialized:
    case DownloadManager::Downloading:
    case DownloadManager::WaitingToRetry:
    case DownloadManager::DiskLimitExceeded:
    case DownloadManager::DiskFreeExceeded:
    case DownloadManager::RelayNoSpace:
        return false;
    default:
        break;
    }
    if (services.DownloadsAvailable(actionId, downloads)) return false;
    if (PendingList::GetStatus(actionId) == DownloadManager::RelayNoSpace) {
        lastDownloadStatus = DownloadManager::RelayNoSpace;
        return false;
    }
    return true;
}

bool TestConstraint::StillHolds(const NotationReference& notation, std::uint32_t adviceIndex,
                                const std::list<RelevantDownloadItem>& downloads,
                                ConstraintServices& services) {
    if (activateWhen) return GenericHolds(adviceIndex, services);
    switch (reason) {
    case groupActivation:
        return groupConstraint ? GroupHolds(adviceIndex, services)
                               : GenericHolds(adviceIndex, services);
    case userRequirement:
        return UserHolds(services);
    case siteMissing:
        return !services.SiteFound(subject);
    case actionLock: {
        const std::optional<bool> locked = services.ActionLocked(subject);
        return locked.value_or(false);
    }
    case waitingForLogin:
        return !services.LocalLogin();
    case waitingForTime:
        if (mirrorCheck && services.MirrorDownloadUrlConfigured() && waitUntil == Instant())
            return !services.DownloadsAvailable(actionId, downloads);
        return services.ApparentServerDate() < waitUntil;
    case downloadsPending:
        return DownloadsPendingHold(downloads, services);
    case restartRequired:
        return (services.ActionStateFlags(notation) & requiresRestartFlag) != 0;
    case loginRequired:
        return (services.ActionStateFlags(notation) & requiresLoginFlag) != 0;
    case siteByName:
        return !services.SiteByNameIsActionSite(subject).value_or(false);
    case scriptNotTranscodable:
        return true;
    case preferredRelay:
        return subject == services.SizeLimitMBText() && !services.IsPreferredRelay();
    case lockedSite: {
        if (!services.AnyLockedSites()) return false;
        return services.SiteLocked(subject).value_or(true);
    }
    case downloadsUnavailable:
        return !services.DownloadsAvailable(actionId, downloads);
    default:
        return GenericHolds(adviceIndex, services);
    }
}
