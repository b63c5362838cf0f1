// Counting, naming and constraining the sub-actions of a multi-action group.
#include "agent/actions/manager/MultiActionGroups.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/fields/ActionFieldReceiver.h"
#include "agent/actions/groups/ActionConstraints.h"
#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/actions/manager/ActionFileParsing.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/actions/running/CurrentSite.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/sites/advice/ActionContent.h"
#include "agent/sites/advice/ClientContentEvaluationTimer.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/advice/RelevantMessage.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/notation/Notation.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileutil/ReadFile.h"

#include <charconv>
#include <exception>
#include <functional>

namespace {

// Calls `visit(number, advice index)` for each sub-action of the group in order; returns how many
// there are.
std::uint16_t ForEachSubAction(std::uint32_t groupIndex,
                               const std::function<void(std::uint16_t, std::uint32_t)>& visit) {
    ActionManagerServices& actions = ActionManagerServices::Current();
    const std::uint32_t count = ManagerAdviceList().Count();
    std::uint16_t number = 0;
    for (;; ++number) {
        const std::uint32_t index = actions.FindSubActionAdviceListIndex(groupIndex, number);
        if (index >= count || number == 0xFFFF) break;
        if (visit) visit(number, index);
    }
    return number;
}

// The content id of a "dravin-context" text; 0 when it is no decimal number.
std::uint64_t ContentIdOf(const std::string& text) {
    std::uint64_t id = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, id);
    return error == std::errc() && at == end ? id : 0;
}

} // namespace

std::uint16_t GetNumSubActions(std::uint32_t groupIndex) {
    return ForEachSubAction(groupIndex, {});
}

void ConstrainSubActions(std::uint32_t groupIndex, std::uint32_t fromIndex, std::uint8_t code) {
    ContentAdviceList& list = ManagerAdviceList();
    ForEachSubAction(groupIndex, [&](std::uint16_t, std::uint32_t index) {
        if (index < fromIndex) return;
        NotationReference notation(list[index]);
        const ActionState& state = notation->GetActionState();
        if ((state.m_actionFlags & ActionState::constrained) != 0 && state.m_statusCode == code)
            return;
        ActionState& changed = notation.Set()->GetActionState();
        changed.m_actionFlags |= ActionState::constrained;
        changed.m_statusCode = code;
    });
}

void ActionManager::GetSubActionIds(std::uint32_t groupIndex, std::uint32_t& count,
                                    std::string& ids, std::uint32_t& restartType,
                                    Instant* issueDate) const {
    ContentAdviceList& list = ManagerAdviceList();
    count = 0;
    ids.clear();
    restartType = 0;
    bool issueDateFound = false;
    ForEachSubAction(groupIndex, [&](std::uint16_t, std::uint32_t index) {
        if (count != 0) ids += ",";
        ids += std::to_string(list[index].DravinID());
        ++count;
        const bool wantIssueDate = issueDate != nullptr && !issueDateFound;
        if (!wantIssueDate && restartType != 0) return;
        ActionData data;
        if (!ReadActionHeaders(index, data)) return;
        if (wantIssueDate) {
            bool valid = false;
            const Instant issued = GetActionIssueDate(data, valid);
            if (valid) {
                *issueDate = issued;
                issueDateFound = true;
            }
        }
        if (restartType == 0) {
            bool hasDelay = false;
            std::uint32_t delay = 0;
            restartType = IncludedRestartCommand(0, data, 0, hasDelay, delay);
        }
    });
}

bool ActionManager::ReadActionHeaders(std::uint32_t index, ActionData& data) const {
    const MessageLocation& location = ManagerAdviceList()[index];
    Range<std::uint64_t> script, description;
    std::string title;
    try {
        if (!ParseAction(location, script, description, title)) return false;
        ActionFieldReceiver fields(data, false, false);
        ReadFile(location.File().Location(), fields, script.first, script.second);
    } catch (const std::exception&) {
        // An unreadable file, or an activation relevance that fails to evaluate: no headers.
        return false;
    }
    return true;
}

bool ResampleRelevance(MessageLocation& sub, std::uint32_t subIndex, const std::uint64_t& subId,
                       bool& goOn) {
    ContentAdviceList& list = ManagerAdviceList();
    ClientContentEvaluationTimer timer("Evaluate SubAction State", sub);
    const RelevantMessage message(list, subIndex, sub);
    if (message.contentType != MIMEType(ActionContentType::multipartRelated)) {
        ActionManager::The().RemoveFromDownloadPendingList(subId);
        if (message.contentType == MIMEType(ActionContentType::ridezeviAnalysis)) {
            goOn = true;
            return false;
        }
        throw ActionSyntaxError(0);
    }
    const DravinRelevance relevance = message.Relevance();
    list.UpdateRelevance(sub, subIndex, relevance.result, relevance.outcome, relevance.subAction);
    if (!sub.HasFlag(MessageFlag::relevant)) {
        goOn = true;
        return false;
    }
    return true;
}

bool CheckUserConstraint(const ActionData& sub, const ActionGroupHeaderSet& headers,
                         std::uint32_t subIndex, std::uint32_t groupIndex, bool& goOn,
                         bool& skipped, GroupActivationConstraint* constraint,
                         GuardReceiverBase& guard) {
    const std::uint64_t origin = ContentIdOf(sub.contentContext);
    const OriginDravinID originScope(origin);
    const CurrentSite siteScope(StdToUTF8Ref(sub.siteContext));
    AutoUString<UTF8> failure;
    if (TestActivationConstraint(guard, headers, failure)) return true;
    goOn = true;
    skipped = true;
    if (constraint != nullptr)
        constraint->AddSubAction(origin, subIndex - groupIndex, headers.actionActivationConstraint,
                                 sub.siteContext);
    return false;
}
