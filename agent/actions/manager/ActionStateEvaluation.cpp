// How a multi-action group's state moves on: UpdateActionState after one of its sub-actions (or
// an ordinary action) ended, UpdateGroupActive when the group starts a sub-action; and the
// restart and login an evaluation waits for first.
#include "agent/actions/manager/ActionStateEvaluation.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/relevant/RelevantActionList.h"
#include "agent/reports/analyses/ActionAnalyses.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/notation/MessageFlags.h"
#include "agent/sites/notation/Notation.h"

#include <optional>

namespace {

// The group leader's index when the entry at `index` is a member of a multi-action group (not its
// leader); nothing otherwise.
std::optional<std::uint32_t> GroupLeaderOf(ContentAdviceList& list, std::uint32_t index) {
    // The flag is tested first, so an action outside any group costs no leader lookup. The leader
    // itself also gets nothing, which makes UpdateActionState treat it like an ordinary action.
    if (!list[index].HasFlag(MessageFlag::multiActionGroup)) return std::nullopt;
    try {
        const std::uint32_t leader = list.GetMultiActionGroupLeaderIndex(index);
        if (leader == index) return std::nullopt;
        return leader;
    } catch (const NoGroupLeader&) {
        return std::nullopt;
    }
}

} // namespace

// Works in a fixed order: the group leader's state, then the entry's own failed flag, then the
// analyses. A success, or a failure with `advanceAnyway`, moves the group's active line on by one;
// any other failure ends the group's run. `leaveGroup` keeps the leader's state as it is, but the
// leader is still resampled when `resample` is set.
void ActionManager::UpdateActionState(std::uint32_t index, bool failed, bool advanceAnyway,
                                      bool setFailedFlag, bool resample, bool leaveGroup) {
    ContentAdviceList& list = ManagerAdviceList();
    MessageLocation& location = list[index];
    const std::optional<std::uint32_t> leaderIndex = GroupLeaderOf(list, index);
    if (leaderIndex && !leaveGroup) {
        MessageLocation& leader = list[*leaderIndex];
        NotationReference leaderState(leader);
        NotationReference memberState(location);
        const RelevantActionItem* item = nullptr;
        try {
            item = &RelevantActions().FindRelevantActionInSet(*leaderIndex, leader.DravinID());
        } catch (const RelevantActionNotFound&) {
            // Without its item the group's retry limit is unknown: the member is not retried.
        }
        // The limit comes from the leader's headers and is held against the member's own count.
        // With a limit of 3, a member whose count is 3 can be retried, and one whose count is 4
        // aborts the group.
        const bool mayRetry =
            item != nullptr && item->headers &&
            memberState->GetActionState().m_activeCount <= item->headers->actionRetryLimit;
        ActionState& group = leaderState.Set()->GetActionState();
        if (!failed || advanceAnyway) ++group.m_activeLineNumber;
        if (failed && !advanceAnyway) {
            const ActionLogID leaderId = ComputeActionIdentifier(*leaderIndex);
            if (mayRetry) {
                group.SetGroupInactive();
                LogActionMessage(leaderId, "ending group action (retriable)");
            } else {
                group.SetGroupInactiveFailure(cGroupAbortedCode);
                LogActionMessage(leaderId, "ending group action (aborted)");
                // Users are told only when the group is aborted; a retriable end is just logged,
                // since the group may run again.
                SendCompletionMessage(leader.DravinID());
            }
        }
    }
    // SetFailed is called only when the flag would change.
    if (setFailedFlag && location.HasFlag(MessageFlag::failed) != failed)
        location.SetFailed(failed);
    if (resample) {
        std::uint32_t count = list.Count();
        // Comes last, so that the analyses are sampled after the state and the flag have been
        // brought up to date.
        ResampleOneActionAnalysis(true, index, false, count);
        if (leaderIndex) ResampleOneActionAnalysis(true, *leaderIndex, true, count);
    }
}

void UpdateGroupActive(bool active, NotationReference& groupState, MessageLocation& group,
                       std::uint16_t subActionNumber) {
    if (active) {
        groupState.Set()->GetActionState().SetGroupActive();
        if (!group.HasFlag(MessageFlag::failed)) group.SetFailed(true);
    }
    // The active line is one past the sub-action being started: starting sub-action 0 sets 1, and
    // starting 4 sets 5.
    groupState.Set()->GetActionState().m_activeLineNumber =
        static_cast<std::uint16_t>(subActionNumber + 1);
}

// A code of 0 means that nothing is waited for, and then neither `data`, the item nor the pending
// list is touched. A null item is allowed: the verdict is then kept in `data` alone.
bool HeldForRestartOrLogin(std::uint16_t actionFlags, std::uint64_t actionId, ActionData& data,
                           RelevantActionItem* item) {
    constexpr std::uint8_t cRestartPendingCode = 211;
    constexpr std::uint8_t cLoginPendingCode = 212;
    std::uint8_t code = 0;
    if ((actionFlags & TestConstraint::requiresRestartFlag) != 0)
        code = cRestartPendingCode;
    else if ((actionFlags & TestConstraint::requiresLoginFlag) != 0)
        code = cLoginPendingCode;
    if (code == 0) return false;
    data.constrained = true;
    data.constraintCode = code;
    if (item != nullptr) item->constraint.SetConstraint(actionId, code, {}, {});
    ActionManager::The().RemoveFromDownloadPendingList(actionId);
    return true;
}
