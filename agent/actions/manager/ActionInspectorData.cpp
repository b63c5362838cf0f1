// The action data that inspectors read: the running action, the action whose relevance is being
// evaluated, and any action by id, each filled from the action's notation; and the walk over a
// multi-action group's sub-actions that these and the group work share.
#include "agent/actions/manager/ActionInspectorData.h"

#include "agent/actions/ActionManager.h"

#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/actions/script/ActionParameterTable.h"
#include "agent/actions/script/ActionShellCommand.h"
#include "agent/control/log/EMsg.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/reports/ReportSelection.h"
#include "agent/reports/analyses/ActionAnalyses.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/notation/Notation.h"
#include "relevance/engine/registry/InspectorActionContext.h"

#include <algorithm>
#include <string_view>

namespace {

// Status codes this record gives a relevant offer that is not accepted yet.
constexpr std::uint8_t cOfferShown = 229;
constexpr std::uint8_t cOfferNotShown = 230;
// Kept while a running group waits for its restart.
constexpr std::uint8_t cWaitingForRestart = 220;
// The reason persisted for an action that the agent's shut-down ended.
constexpr std::uint8_t cEndedByShutdown = 233;
// The command that restarts the agent itself.
constexpr ActionShellParser::CommandType cClientRestartCommand = 0x52;
constexpr std::uint16_t cOfferAccepted = 0x100;

// The by-id lookup's memory of its last hit and its progress counter, for the process.
std::uint32_t gLastIndex = 0xFFFFFFFF;
std::uint64_t gLastId = ~std::uint64_t{0};
std::uint32_t gProgressCounter = 0;

bool ActionSiteEntry(const MessageLocation& entry) {
    return entry.File().Owner().IsActionSite();
}

// A complete message of an action site that is a leaf or a group leader.
bool ActionCandidate(ContentAdviceList& list, std::uint32_t index) {
    const MessageLocation& entry = list[index];
    return entry.HasFlag(MessageFlag::complete) && ActionSiteEntry(entry) &&
           list.IsLeafOrGroupLeader(entry, index);
}

bool Inside(const MessageLocation::Range& outer, const MessageLocation::Range& inner) {
    const auto in = [&outer](std::uint32_t at) { return at >= outer.begin && at < outer.end; };
    return in(inner.begin) && in(inner.end);
}

// The running action's own fields: its origin, its last wait exit code and whether its current
// command is substituting text that an "appendfile" writes.
void CopyRunningActionFields(const ActiveAction& action, InspectorActionData& data) {
    data.originId = action.GetOriginDravinId();
    data.exitCode = action.exitCode;
    data.exitCodeValid = action.exitCodeValid;
    data.localEncoding = action.command && action.command->appendSubstituting ? 1 : 0;
}

} // namespace

bool ActionParameterFind(const std::string& name, std::string& value) {
    const ActionManager& manager = ActionManager::The();
    const ActionParameterTable* table = nullptr;
    if (const ActiveAction* running = manager.GetActiveAction(); running != nullptr)
        table = running->Parameters();
    if (table == nullptr) table = manager.GetCurrentParameterTable();
    if (table == nullptr) return false;
    std::string_view found;
    bool secure = false;
    if (!table->Find(name, found, secure)) return false;
    value.assign(found);
    return true;
}

const MessageLocation& SearchAdviceList(std::uint64_t id, std::uint32_t& index) {
    ContentAdviceList& list = ManagerAdviceList();
    const std::uint32_t count = list.Count();
    for (std::uint32_t at = 0; at < count; ++at) {
        if (AdviceControlServices::Current().GetStopRequest()) break;
        if (ActionCandidate(list, at) && list[at].DravinID() == id) {
            index = at;
            return list[at];
        }
    }
    throw NoSuchAction();
}

const MessageLocation& FindActionLocation(std::uint64_t id, bool mustBeRelevant,
                                          std::uint32_t& index) {
    ContentAdviceList& list = ManagerAdviceList();
    const RelevantActionItem* item = nullptr;
    try {
        item = ActionManager::The().FindRelevantActionInSet(id);
    } catch (...) {
        item = nullptr;
    }
    if (item != nullptr && item->index < list.Count())
        index = item->index;
    else
        SearchAdviceList(id, index);
    const MessageLocation& entry = list[index];
    if (mustBeRelevant && !entry.HasFlag(MessageFlag::relevant)) throw RelevantActionNotFound();
    return entry;
}

void ActionManager::SetActiveAction(std::unique_ptr<ActiveAction> action) {
    activeAction = std::move(action);
}

bool ActionManager::GetActionOfInterestIndex(std::uint32_t& index) const {
    if (!activeAction) return false;
    index = activeAction->adviceIndex;
    return true;
}

bool ActionManager::IsActionOriginSite(const Site* site) const {
    return activeAction && site != nullptr && activeAction->GetStartedSite() == site;
}

bool ActionManager::AnyActionSiteIsOriginSite() const {
    if (!activeAction) return false;
    const Site* site = activeAction->GetStartedSite();
    return site != nullptr && site->m_siteType.IsActionSite();
}

void ActionManager::StopActiveAction(bool shuttingDown) {
    if (!activeAction) return;
    // The running action ends whatever happens below.
    const std::unique_ptr<ActiveAction> action = std::move(activeAction);
    ActionDebugMessage(action->actionId, "StopActiveAction: deleting action.");
    ContentAdviceList& list = ManagerAdviceList();
    const bool listed = action->adviceIndex < list.Count();
    if (!shuttingDown) {
        OptionsManager::The().SetActiveActionId(0, 0);
        if (listed) {
            const bool member = list[action->adviceIndex].HasFlag(MessageFlag::multiActionGroup);
            LogActionMessage(ComputeActionIdentifier(action->adviceIndex),
                             member ? "ending sub action (aborted)" : "ending action (aborted)");
        }
        return;
    }
    try {
        if (action->command && action->command->commandType == cClientRestartCommand)
            action->state = ActiveAction::finished;
        OptionsManager& options = OptionsManager::The();
        options.SetActiveActionComplete(action->ActionIsComplete());
        options.SetActiveActionId(action->actionId, cEndedByShutdown);
        options.SetActiveActionFailedState(true);
        options.SetActiveActionLastWaitExitCode(action->exitCode, action->exitCodeValid);
        if (EvaluationContext* context = GetEvalContext()) context->SaveChangedSites();
    } catch (...) {
        // Shutting down goes on: the next start finds what was persisted so far.
    }
}

bool MAGContainsAction(std::uint32_t groupIndex, std::uint64_t actionId) {
    ContentAdviceList& list = ManagerAdviceList();
    const std::uint32_t count = list.Count();
    if (groupIndex >= count || !list.IsMultiActionGroupLeader(groupIndex)) return false;
    const MessageLocation::Range leader = list[groupIndex].GetRange();
    for (std::uint32_t index = groupIndex + 1; index < count; ++index) {
        if (AdviceControlServices::Current().GetStopRequest()) return false;
        const MessageLocation& entry = list[index];
        if (!Inside(leader, entry.GetRange())) return false;
        if (entry.HasFlag(MessageFlag::leaf) && entry.HasFlag(MessageFlag::complete) &&
            entry.DravinID() == actionId)
            return true;
    }
    return false;
}

bool ActionManager::ActionOrParentIsActive(std::uint64_t actionId) const {
    ContentAdviceList& list = ManagerAdviceList();
    for (const RelevantActionItem& item : relevantActions.Entries()) {
        if (AdviceControlServices::Current().GetStopRequest()) return false;
        if (item.index >= list.Count()) continue;
        if (item.actionId != actionId && !MAGContainsAction(item.index, actionId)) continue;
        const MessageLocation& entry = list[item.index];
        if (entry.HasFlag(MessageFlag::relevant) && ActionSiteEntry(entry) &&
            list.IsLeafOrGroupLeader(entry, item.index))
            return true;
    }
    return false;
}

void MarkActionAnalysisForEvaluation(std::uint32_t index, std::uint64_t actionId) {
    ContentAdviceList& list = ManagerAdviceList();
    const std::uint32_t count = list.Count();
    if (index >= count || list[index].HasFlag(MessageFlag::actionContent70)) return;
    const std::uint64_t analysisId = actionId | cActionAnalysisBit;
    const std::uint32_t end = std::min(index + 5, count);
    for (std::uint32_t at = index; at < end; ++at)
        if (list[at].HasFlag(MessageFlag::leaf) && list[at].DravinID() == analysisId) {
            list.MarkForAnalysis(at);
            return;
        }
}

std::uint32_t ActionManager::FindSubActionAdviceListIndex(std::uint32_t groupIndex,
                                                          std::uint16_t n) {
    ContentAdviceList& list = ManagerAdviceList();
    const std::uint32_t count = list.Count();
    if (groupIndex >= count) return count;
    const MessageLocation::Range leader = list[groupIndex].GetRange();
    std::uint16_t seen = 0;
    for (std::uint32_t index = groupIndex + 1; index < count; ++index) {
        MessageLocation& entry = list[index];
        if (!Inside(leader, entry.GetRange())) return count;
        if (!entry.HasFlag(MessageFlag::leaf)) continue;
        NotationReference notation(entry);
        if ((notation->GetActionState().m_actionFlags & ActionState::contentKindMask) == 0)
            DetermineDravinType(entry, notation);
        if ((notation->GetActionState().m_actionFlags & ActionState::actionKind) == 0) continue;
        if (seen == n) return index;
        ++seen;
    }
    return count;
}

void ActionManager::CopyInspectorActionData(InspectorActionData& data, NotationReference& notation,
                                            std::uint32_t index) {
    ContentAdviceList& list = ManagerAdviceList();
    const Notation& n = *notation;
    const ActionState& state = n.GetActionState();
    const MessageFlags flags = n.Flags();
    data.index = index;
    data.headerSize = 0;
    data.headerBuffer = nullptr;
    data.headersUnavailable = false;

    bool constrained = (state.m_actionFlags & ActionState::constrained) != 0;
    std::uint8_t code = state.m_statusCode;
    if (constrained && code == 0 && (flags & MessageFlag::relevant) &&
        (flags & MessageFlag::offer) && !(state.m_actionFlags & cOfferAccepted))
        code = CanDisplayOffers() ? cOfferShown : cOfferNotShown;
    std::uint16_t count = state.m_activeCount;
    const bool leader = list.IsMultiActionGroupLeader(index);
    bool restart = (state.m_actionFlags & ActionState::pendingRestart) != 0;
    bool login = (state.m_actionFlags & ActionState::pendingLogin) != 0;
    Instant lastChange = n.DateChanged();

    data.pending = (flags & MessageFlag::relevant) != 0;
    data.id = n.DravinID();
    data.dateTrue = n.DateTrue();
    data.dateFalse = n.DateFalse();
    data.groupMember = (flags & MessageFlag::multiActionGroup) != 0;
    data.offer = (flags & MessageFlag::offer) != 0;

    if (leader) {
        const std::uint16_t current = state.m_activeLineNumber;
        const bool groupActive =
            state.m_lastActiveLineNumber != 0 || (constrained && code == cWaitingForRestart);
        bool found = false;
        bool anyRelevant = false;
        bool anyFailed = false;
        std::uint16_t k = 0;
        std::uint16_t lastVisited = 0;
        for (;; ++k) {
            const std::uint32_t sub = FindSubActionAdviceListIndex(index, k);
            if (sub >= list.Count()) break;
            lastVisited = k;
            MessageLocation& entry = list[sub];
            NotationReference subNotation(entry);
            const Notation& s = *subNotation;
            const std::uint16_t subFlags = s.GetActionState().m_actionFlags;
            lastChange = std::max(lastChange, s.DateFalse());
            restart = restart || (subFlags & ActionState::pendingRestart);
            login = login || (subFlags & ActionState::pendingLogin);
            anyRelevant = anyRelevant || entry.HasFlag(MessageFlag::relevant);
            anyFailed = anyFailed || (entry.HasFlag(MessageFlag::failed) &&
                                      entry.HasFlag(MessageFlag::failedValid));
            if (!found && current > 0 && k == current - 1 &&
                entry.HasFlag(MessageFlag::beenRelevant)) {
                data.activeLineNumber = s.GetActionState().m_activeLineNumber;
                data.lastActiveLineNumber = s.GetActionState().m_lastActiveLineNumber;
                data.waitingForDownload = PendingList::InList(s.DravinID());
                data.subActionId = s.DravinID();
                data.subActionNumber = k;
                found = true;
            }
        }
        if (!found && groupActive) {
            data.activeLineNumber = lastVisited == 0 ? 1 : lastVisited;
            data.lastActiveLineNumber = state.m_lastActiveLineNumber;
            data.waitingForDownload = false;
            data.subActionId = n.DravinID();
            data.subActionNumber = 0xFFFFFFFF;
            constrained = true;
            if (code != cWaitingForRestart) code = 0;
            if (count > 0) --count;
        } else if (!found) {
            data.activeLineNumber = state.m_activeLineNumber;
            data.lastActiveLineNumber = state.m_lastActiveLineNumber;
            data.waitingForDownload = PendingList::InList(n.DravinID());
            data.subActionId = n.DravinID();
            data.subActionNumber = 0xFFFFFFFF;
        }
        const bool content70 = (flags & MessageFlag::actionContent70) != 0;
        data.groupFailed =
            !groupActive && ((flags & MessageFlag::failed) || (content70 && anyFailed));
        data.active = groupActive;
        data.originId = 0;
        if (content70 && !groupActive && data.pending && !anyRelevant) data.pending = false;
    } else {
        data.activeLineNumber = state.m_activeLineNumber;
        data.lastActiveLineNumber = state.m_lastActiveLineNumber;
        data.waitingForDownload = PendingList::InList(n.DravinID());
        data.subActionId = 0;
        data.subActionNumber = 0xFFFFFFFF;
    }

    data.lastChangeTime = lastChange;
    data.groupLeader = leader;
    data.pendingRestart = restart;
    data.pendingLogin = login;
    data.firstActiveCount = state.m_firstActiveCount;
    data.activeCount = count;
    data.activeStartTime = state.m_activeStartTime;
    data.lastActiveTime = state.m_lastActiveTime;
    data.constrained = constrained;
    data.statusCode = code;
    data.offerAccepted = (state.m_actionFlags & cOfferAccepted) != 0;
    data.persistentConstraint = state.m_persistentConstraint;
    data.exitCode = state.m_exitCode;
    data.exitCodeValid = (state.m_actionFlags & ActionState::exitCodeValid) != 0;
    data.localEncoding = 0;
    data.parameterLookup = &ActionParameterFind;
}

bool ActionManager::GetActiveActionData(InspectorActionData* data) {
    std::uint32_t index = 0;
    if (data == nullptr || !activeAction || !GetActionOfInterestIndex(index)) return false;
    ContentAdviceList& list = ManagerAdviceList();
    if (index >= list.Count()) return false;
    try {
        NotationReference notation(list[index]);
        CopyInspectorActionData(*data, notation, index);
        CopyRunningActionFields(*activeAction, *data);
        data->active = true;
        return true;
    } catch (...) {
        return false;
    }
}

// The entry being evaluated, or the action of the companion analysis being evaluated: the running
// action's own fields when it is the running action, else the origin published for evaluations
// (an action waiting for its restart counts as active).
bool ActionManager::GetCurrentActionData(InspectorActionData* data) {
    if (data == nullptr) return false;
    ContentAdviceList& list = ManagerAdviceList();
    const std::uint32_t current = list.CurrentEvaluationIndex();
    if (current >= list.Count()) return false;
    std::uint32_t index = current;
    if (list[current].DravinID() & cActionAnalysisBit) {
        if (!ActionIndexFromAnalysis(list[current].DravinID(), current, index)) return false;
    }
    try {
        NotationReference notation(list[index]);
        CopyInspectorActionData(*data, notation, index);
        if (data->groupLeader) return true;
        data->active = activeAction != nullptr && activeAction->actionId == data->id;
        if (data->active) {
            CopyRunningActionFields(*activeAction, *data);
        } else {
            data->originId = OriginDravinID::Current();
            data->active = data->constrained && data->statusCode == cWaitingForRestart;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool ActionManager::GetActionDataById(std::uint64_t id, InspectorActionData* data,
                                      void (*progress)()) {
    if (data == nullptr) return false;
    ContentAdviceList& list = ManagerAdviceList();
    const std::uint32_t count = list.Count();
    std::uint32_t found = count;
    if (gLastIndex < count && gLastId == id && ActionCandidate(list, gLastIndex) &&
        list[gLastIndex].DravinID() == id)
        found = gLastIndex;
    const auto consider = [&](std::uint32_t index) {
        if (!ActionCandidate(list, index)) return false;
        if (progress != nullptr) {
            if (gProgressCounter++ > 10) {
                gProgressCounter = 0;
                progress();
            }
        }
        if (list[index].DravinID() != id) return false;
        found = gLastIndex = index;
        gLastId = id;
        return true;
    };
    // From the current evaluation outward: first down, then up.
    const std::uint32_t start = std::min(list.CurrentEvaluationIndex(), count);
    for (std::uint32_t index = start; found == count && index-- > 0;)
        if (consider(index)) break;
    for (std::uint32_t index = start; found == count && index < count; ++index)
        if (consider(index)) break;
    if (found == count) return false;
    try {
        NotationReference notation(list[found]);
        CopyInspectorActionData(*data, notation, found);
        if (data->groupLeader) return true;
        data->active = activeAction != nullptr && activeAction->actionId == id;
        if (data->active) {
            CopyRunningActionFields(*activeAction, *data);
        } else {
            data->originId = 0;
            data->active = data->constrained && data->statusCode == cWaitingForRestart;
        }
        return true;
    } catch (...) {
        return false;
    }
}
