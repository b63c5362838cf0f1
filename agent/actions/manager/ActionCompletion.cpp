// What happens when an action has run: its outcome recorded in its state, the relevance of the
// action and of the content that issued it evaluated again, a report, the files it still holds
// offered to the download cache, and the running action released. Also the start-up's clean-up
// of the restart flags that actions left behind.
#include "agent/actions/ActionManager.h"

#include "agent/actions/fields/ActionData.h"
#include "agent/actions/manager/ActionInspectorData.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/restarts/PendingRestarts.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/control/ControlManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/reports/ReportManager.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/AdvicePool.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/notation/Notation.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URL.h"

#include <charconv>
#include <string>
#include <sys/stat.h>

namespace {

// The start-up clears this pair of flags together.
constexpr std::uint16_t cRestartPendingFlags = 0x1000 | 0x2000;
// The status code of an action held while it waits for its restart.
constexpr std::uint8_t cHeldForRestart = 220;

// The first entry that is relevant, has the id, lies in an action site and is a leaf or group
// leader; the count when none is.
std::uint32_t FindCompletedAction(ContentAdviceList& list, std::uint64_t actionId) {
    for (std::uint32_t index = 0; index < list.Count(); ++index) {
        MessageLocation& entry = list[index];
        if (!entry.HasFlag(MessageFlag::relevant) || entry.DravinID() != actionId) continue;
        if (!entry.File().Owner().IsActionSite()) continue;
        if (list.IsLeafOrGroupLeader(entry, index)) return index;
    }
    return list.Count();
}

bool ToContentId(const std::string& text, std::uint64_t& id) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, id);
    return !text.empty() && error == std::errc() && at == end;
}

bool IsFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

struct Relevance {
    bool r1 = false, r2 = false, r3 = false;
};

Relevance Reevaluate(ContentAdviceList& list, const Site* site, std::uint64_t id) {
    Relevance relevance;
    list.EvaluateDravinRelevance(site, id, relevance.r1, relevance.r2, relevance.r3);
    return relevance;
}

} // namespace

void ActionManager::ProcessActionCompletion(bool clientRestarted, std::uint64_t actionId,
                                            std::uint32_t index, Site* site) {
    ContentAdviceList& list = ManagerAdviceList();
    OptionsManager& options = OptionsManager::The();
    Site* originSite = nullptr;
    std::uint64_t originId = 0;
    Site* actionSiteOfAction = site;
    std::int32_t exitCode = 0;
    bool exitCodeValid = false;

    if (clientRestarted) {
        options.SetActiveActionId(0, 0);
        index = FindCompletedAction(list, actionId);
        if (index >= list.Count()) return;
        actionSiteOfAction = dynamic_cast<Site*>(&list[index].File().Owner());
        ActionData data;
        if (!ReadActionHeaders(index, data)) return;
        originSite = Site::FindSite(URL(StdToUTF8Ref(data.siteContext)));
        if (originSite == nullptr) return;
        if (!ToContentId(data.contentContext, originId)) return;
        exitCode = options.GetActiveActionLastWaitExitCode();
        exitCodeValid = options.GetActiveActionLastWaitExitCodeValid();
    } else if (activeAction) {
        index = activeAction->adviceIndex;
        actionId = activeAction->actionId;
        originSite = activeAction->GetOriginSite();
        originId = activeAction->GetOriginDravinId();
        actionSiteOfAction = activeAction->GetActionSite();
        exitCode = activeAction->exitCode;
        exitCodeValid = activeAction->exitCodeValid;
        if (originSite != nullptr) {
            const DownloadList& downloads = activeAction->GetDownloadList();
            // The action's files lie in its site's download folder once they were moved there.
            const FileLocation folder =
                StoragePath::SiteDownloadLocation(activeAction->SiteContentFolder());
            for (std::uint32_t item = 0; item < downloads.GetCount(); ++item) {
                const DownloadFileInfo& file = downloads.GetDownloadFileInfo(item);
                if (!file.required) continue;
                const FileLocation path = folder.Child(StdToUTF8Ref(file.GetName()));
                if (!IsFile(UTF8ToStd(path.PathRef()))) continue;
                ClientDownloadManager::The().AddOrTouchPostActionFile(
                    path, file.utility, file.hashValue, file.hashAlgorithm);
            }
        }
    }
    if (index >= list.Count()) return;

    const ActionLogID logId = ComputeActionIdentifier(index);
    const bool failed = clientRestarted ? !options.GetActiveActionComplete()
                                        : (activeAction && activeAction->failed);
    options.SetActiveActionFailedState(failed);

    ReportManager::The().SetReportPending();
    MarkActionAnalysisForEvaluation(index, actionId);

    AdvicePool::The().ClearCaches(true);
    if (evalContext)
        if (const auto flag = evalContext->GetUpdateProcessTableFlagFunction()) flag();

    Relevance relevance = Reevaluate(list, originSite, originId);

    const bool subAction = list.IsSubAction(index);
    std::string text = subAction ? "ending sub action" : "ending action";
    if (clientRestarted) text += " (client restarted)";
    LogActionMessage(logId, text);

    MessageLocation& location = list[index];
    const bool laterEvaluation = location.HasFlag(MessageFlag::actionContent70);
    if (!laterEvaluation) relevance = Reevaluate(list, actionSiteOfAction, actionId);

    if (exitCodeValid) {
        NotationReference notation(location);
        ActionState& state = notation.Set()->GetActionState();
        state.m_exitCode = exitCode;
        state.m_actionFlags |= ActionState::exitCodeValid;
    }

    activeAction.reset();
    options.SetActiveActionId(0, 0);

    if (laterEvaluation) {
        relevance = Reevaluate(list, actionSiteOfAction, actionId);
        if (location.HasFlag(MessageFlag::relevant) && relevance.r1 && relevance.r2 && !failed) {
            if (location.HasFlag(MessageFlag::applicable)) location.SetApplicable(false);
            location.SetRelevant(false, index, 0);
        }
    }

    bool stillFailed = location.HasFlag(MessageFlag::failed);
    if (stillFailed && !relevance.r2) {
        NotationReference notation(location);
        const std::uint16_t flags = notation->GetActionState().m_actionFlags;
        if (flags & (ActionState::pendingRestart | ActionState::pendingLogin)) stillFailed = false;
    }

    UpdateActionState(index, relevance.r2 ? failed : stillFailed, relevance.r3, relevance.r2, false,
                      false);
    if (!subAction) SendCompletionMessage(actionId);

    ControlManager::The().SaveChangedSites();
    list.InvalidateFingerprints();
    ++createDeleteCount;

    if (gatherAfterAction) {
        gatherAfterAction = false;
        if (actionSiteOfAction != nullptr) {
            actionSiteOfAction->MarkForAutomaticGather();
            ControlManager::The().gatherSelectedPending = true;
        }
    }
}

void ActionManager::InitPendingRestart() {
    OptionsManager& options = OptionsManager::The();
    const bool anyPending = IsAnyRestartPending();
    // The actions keep waiting for a restart that is still to come.
    if (anyPending && !options.GetRestartAttempted() && GetGlobalRestartPending()) return;
    options.SetRestartAttempted(false);
    ContentAdviceList& list = ManagerAdviceList();
    for (std::uint32_t index = 0; index < list.Count(); ++index) {
        MessageLocation& entry = list[index];
        // Every complete action, relevant or not: one that declared the restart has mostly
        // stopped being relevant since, and after a reboot it must not keep its flag.
        if (!entry.HasFlag(MessageFlag::complete) || !entry.File().Owner().IsActionSite()) continue;
        if (!list.IsLeafOrGroupLeader(entry, index)) continue;
        NotationReference notation(entry);
        const ActionState& current = notation->GetActionState();
        const bool clearRestart =
            !anyPending && (current.m_actionFlags & ActionState::pendingRestart);
        const bool clearWaiting = !anyPending &&
                                  (current.m_actionFlags & ActionState::constrained) &&
                                  current.m_statusCode == cHeldForRestart;
        const bool clearPending = (current.m_actionFlags & 0x1000) != 0;
        if (!clearRestart && !clearWaiting && !clearPending) continue;
        ActionState& state = notation.Set()->GetActionState();
        if (clearRestart) {
            state.m_actionFlags &= static_cast<std::uint16_t>(~ActionState::pendingRestart);
            if (list.IsSubAction(index)) MarkGroupLeaderAsChanged(index);
        }
        if (clearWaiting) {
            state.m_actionFlags &= static_cast<std::uint16_t>(~ActionState::constrained);
            state.m_statusCode = 0;
        }
        if (clearPending) state.m_actionFlags &= static_cast<std::uint16_t>(~cRestartPendingFlags);
    }
}

void ActionManager::MarkGroupLeaderAsChanged(std::uint32_t index) {
    NotationReference leader(ManagerAdviceList().GetMultiActionGroupLeader(index));
    leader.Set();
}

void ActionManager::SetActiveActionForTesting(std::unique_ptr<ActiveAction> action) {
    activeAction = std::move(action);
}
