// Whether an action or a multi-action group may run now.
#include "agent/actions/manager/ActionEvaluation.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/fields/ActionFieldReceiver.h"
#include "agent/actions/groups/ActionGroupHeaderSet.h"
#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/actions/manager/ActionConstraintWalk.h"
#include "agent/actions/manager/ActionFileParsing.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/manager/ActionStateEvaluation.h"
#include "agent/actions/manager/DistributionPeriod.h"
#include "agent/actions/manager/MultiActionGroups.h"
#include "agent/actions/relevant/RelevantActionList.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/eval/context/TarnelContext.h"
#include "agent/eval/questions/ClientTranscodeHooks.h"
#include "agent/main/GuardReceiver.h"
#include "agent/main/inspection/AgentTarnelServices.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/ActionContent.h"
#include "agent/sites/advice/ClientContentEvaluationTimer.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/advice/NewEvaluationContext.h"
#include "agent/sites/advice/RelevantMessage.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/content/OpenFileCache.h"
#include "agent/sites/notation/MessageFlags.h"
#include "agent/sites/notation/Notation.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/text/streams/StringReceiver.h"

#include <charconv>
#include <memory>
#include <utility>

namespace {

// The agent's own download side: the distribution and download check, the prefetch of actions
// and groups, the agent transform of the content file and the peer-sharing cache.
class AgentDownloadSide final : public EvaluationDownloadServices {
public:
    bool ProcessDistributionPeriodAndDownloads(std::uint32_t period, ActionData& data,
                                               NotationReference& notation, const ActionLogID& id,
                                               RelevantActionItem* item, bool prefetch,
                                               bool continueWhenDiskLimited) override {
        return ::ProcessDistributionPeriodAndDownloads(period, data, notation, id, item, prefetch,
                                                       continueWhenDiskLimited);
    }
    bool ProcessDownloadPrefetch(std::uint32_t index, const MessageLocation& location,
                                 ActionData& data, RelevantActionItem* item,
                                 Range<std::uint64_t>& body, std::uint32_t period, bool prefetch,
                                 bool continueWhenDiskLimited) override {
        return ::ProcessDownloadPrefetch(index, location, data, item, body, period, prefetch,
                                         continueWhenDiskLimited);
    }
    bool ProcessGroupDownloadPrefetch(std::uint32_t groupIndex, std::uint32_t& subIndexOut,
                                      const MessageLocation& leader, RelevantActionItem* item,
                                      ActionData& data, std::uint32_t period, bool prefetch,
                                      bool continueWhenDiskLimited) override {
        return ::ProcessGroupDownloadPrefetch(groupIndex, subIndexOut, leader, item, data, period,
                                              prefetch, continueWhenDiskLimited);
    }
    void DecryptSecureParameters(RelevantActionItem& item, const MessageLocation& location,
                                 ActionParameterTable& table) override {
        table.DecryptSecureActionParameters(GetAgentTransform(item, location));
    }
    bool IsPeerClientActive() override { return VornhiveDownloadCache::The().IsPeerClientActive(); }
    void AddListToPeerCache(const std::string& siteName, std::uint64_t actionId,
                            const ActionData& data) override {
        ClientDownloadManager::The().AddListToVornhiveCache(siteName, actionId, data.downloadList,
                                                            ClientDownloadManager::CopySource);
    }
};

EvaluationDownloadServices* installedDownloads = nullptr;

} // namespace

EvaluationDownloadServices& EvaluationDownloads() {
    static AgentDownloadSide own;
    return installedDownloads != nullptr ? *installedDownloads : own;
}

void InstallEvaluationDownloads(EvaluationDownloadServices* services) {
    installedDownloads = services;
}

// The steps of the evaluations, apart from the rest of the manager's helpers.
namespace ActionEvaluationSteps {

constexpr std::uint8_t cNotANumberCode = 201;
constexpr std::uint8_t cUnknownSiteCode = 202;
constexpr std::uint8_t cActionLockCode = 203;
constexpr std::uint8_t cEmptyBodyCode = 204;
constexpr std::uint8_t cLockedSiteCode = 245;
// _ZELClient_ActionManager_PresentOfferAfterAllConstraints.
constexpr BooleanOptionId cPresentOfferAfterAllConstraintsOption = 32;
// The action state's flag of a self-service retry the user asked for.
constexpr std::uint16_t cRetryRequestedFlag = 0x8000;

void SetVerdict(ActionData& data, std::uint8_t code) {
    data.constrained = true;
    data.constraintCode = code;
}

// A decimal number of 64 bits and nothing else.
bool ReadNumber(const std::string& text, std::uint64_t& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && at == end;
}

Site* SiteOf(const std::string& siteText) {
    if (siteText.empty()) return nullptr;
    return Site::FindSite(URL(StdToUTF8Ref(siteText)));
}

void FindActionSite(ActionData& data) {
    data.site = SiteOf(data.siteContext);
    data.siteName = data.site != nullptr ? UTF8ToStd(data.site->Name()) : std::string();
}

// The site as the options manager's locked-site rule sees it.
class LockedSiteView final : public LockSiteView {
public:
    explicit LockedSiteView(const Site& site) : site_(site) {}
    URL SiteURL() const override { return URL(site_.SiteLocatorText()); }
    bool IsActionSiteFamily() const override { return site_.IsActionSite(); }
    bool IsCustomSite() const override { return site_.IsCustomSite(); }

private:
    const Site& site_;
};

// Reads the bytes [begin, end) of the message's content file.
std::string ReadBytes(const MessageLocation& location, std::uint64_t begin, std::uint64_t end) {
    std::string bytes;
    StringReceiver receiver(bytes);
    ReadFile(location.File().Location(), receiver, begin, end, nullptr);
    return bytes;
}

// Reads the headers of the action part in [script.first, script.second) into `data`.
void ReadActionFields(const MessageLocation& location, const Range<std::uint64_t>& script,
                      ActionData& data, bool testActivation, bool everyActivation = true) {
    ActionFieldReceiver fields(data, testActivation && everyActivation, !testActivation);
    ReadFile(location.File().Location(), fields, script.first, script.second);
}

// Parses the action's user-interface flags when it has any; the first asks the console user
// before the action runs. False when they do not parse.
bool ReadUserInterfaceFlags(const std::string& text, ActionData& data) {
    data.needsPrompt = false;
    if (text.empty()) return true;
    if (!ParseActionUI(text, data)) return false;
    data.needsPrompt = data.uiFlag1;
    return true;
}

// Copies the group headers' user-interface, offer and post-action values.
void CopyHeaderValues(const ActionGroupHeaderSet& headers, ActionData& data) {
    data.needsPrompt = false;
    data.actionUI1 += headers.actionUI1;
    data.actionUIConfirmationMessage = headers.actionUIConfirmationMessage;
    if (!headers.actionUIMessageTitle.empty())
        data.actionUIMessageTitle = headers.actionUIMessageTitle;
    data.actionUIAllowPostponeSeconds = headers.actionUIAllowPostponeSeconds;
    data.actionUIAutorunSeconds = headers.actionUIAutorunSeconds;
    data.actionUIName = headers.actionUIName;
    data.actionDistributor = headers.actionDistributor;
    data.actionIssuerName = headers.actionIssuerName;
    data.endUserGroup = headers.actionUIEndUserGroup;
    data.actionUIShortDescription = headers.actionUIShortDescription;
    data.actionUIDeadlineToRun += headers.actionUIDeadlineToRun;
    data.actionUIRequestSave = headers.actionUIRequestSave;
    data.actionUIRemoteConsoles = headers.actionUIRemoteConsoles;
    data.postActionShutdown += headers.postActionShutdown;
    data.postActionUIShutdownAllowCancel = headers.postActionUIShutdownAllowCancel;
    data.postActionUIShutdownPostponeSeconds = headers.postActionUIShutdownPostponeSeconds;
    data.postActionUIMessageTitle = headers.postActionUIMessageTitle;
    data.postActionUIMessageText = headers.postActionUIMessageText;
    data.actionUIProgressTitle = headers.actionUIProgressTitle;
    data.actionUIProgressText = headers.actionUIProgressText;
    data.offerAnnounce = headers.offerAnnounce == 1;
    data.offerUICategory = headers.offerUICategory;
    data.offerUIHTML = headers.offerUIHTML;
    if (!headers.actionActiveUserRequirement.empty()) {
        data.noUserRequired = headers.actionActiveUserRequirement == "None";
        data.userRequired = headers.actionActiveUserRequirement == "RequireUser";
    }
    data.trivial = headers.trivialAction == 1;
    data.lockingExempt = headers.lockingExempt;
}

// Tests the group headers' constraints of an action in their order; false, with the verdict in
// `data` and the failure recorded in the item, at the first that fails.
bool ActionConstraintsHold(std::uint32_t index, const MessageLocation& location,
                           const ActionGroupHeaderSet& headers, ActionData& data,
                           std::uint64_t actionId, std::uint16_t actionFlags,
                           RelevantActionItem* item) {
    std::uint64_t origin = 0;
    if (!ReadNumber(data.contentContext, origin)) origin = 0;
    const OriginDravinID originScope(origin);
    const NewEvaluationContext scope(data.site != nullptr ? data.site->SiteMapEntry() : nullptr,
                                     index, false);
    GuardReceiver guard(&TheAgentInspectorContext());
    const ClientContentEvaluationTimer timer("Evaluate Single Action Constraints", location);
    ConstraintWalk walk(guard, headers);
    walk.actionId = actionId;
    walk.siteContext = data.siteContext;
    walk.contentContext = data.contentContext;
    walk.selfServiceRetryRule =
        OfferManagerServices::Current().VUPV3() && location.HasFlag(MessageFlag::offer);
    walk.retryRequested = (actionFlags & cRetryRequestedFlag) != 0;
    walk.userFromSessions = location.HasFlag(MessageFlag::actionContent70);
    const ConstraintVerdict verdict =
        TestActionConstraints(walk, item != nullptr ? &item->constraint : nullptr);
    data.constraintCode = verdict.code;
    if (verdict.holds) return true;
    data.constrained = true;
    return false;
}

// The steps after the verdict of entry was saved; EvaluateActionState puts it back when an
// exception passes.
bool Evaluate(std::uint32_t index, MessageLocation& location, ActionGroupHeaderSet* headers,
              ActionData& data, bool restartPhase, RelevantActionItem* item, bool offerPending,
              bool prefetch, bool continueWhenDiskLimited, std::uint64_t actionId,
              std::uint16_t actionFlags) {
    ActionManager& manager = ActionManager::The();
    const auto refuse = [&](std::uint8_t code, bool record) {
        SetVerdict(data, code);
        if (record && item != nullptr) {
            item->constraint.Reset();
            item->constraint.SetConstraint(actionId, code, data.siteContext, {});
        }
        manager.RemoveFromDownloadPendingList(actionId);
        return false;
    };
    EvaluationDownloadServices& downloads = EvaluationDownloads();
    const SiteMap* messageSite = location.File().Owner().SiteMapEntry();
    const bool headerSetPath = location.HasFlag(MessageFlag::actionContent70) && headers != nullptr;
    Range<std::uint64_t> script;
    Range<std::uint64_t> description;
    std::string title;
    std::uint32_t period = 0;
    if (!ParseAction(location, script, description, title)) {
        manager.RemoveFromDownloadPendingList(actionId);
        return false;
    }
    data.title = title;
    if (headerSetPath) {
        period = headers->actionDistributionPeriod;
        {
            const NewEvaluationContext scope(messageSite, index, false);
            const ClientContentEvaluationTimer timer("Action Constraints", location);
            ReadActionFields(location, script, data, false);
            FindActionSite(data);
        }
        if (prefetch && !restartPhase) {
            if (!downloads.ProcessDownloadPrefetch(index, location, data, item, script, period,
                                                   prefetch, continueWhenDiskLimited))
                return false;
            if (data.site != nullptr) downloads.AddListToPeerCache(data.siteName, actionId, data);
        }
        const bool presentFirst = offerPending && !OptionCache::The().GetValueBoolean(
                                                      cPresentOfferAfterAllConstraintsOption);
        if (!restartPhase && !presentFirst &&
            !ActionConstraintsHold(index, location, *headers, data, actionId, actionFlags, item))
            return false;
        if (!offerPending && !prefetch && !restartPhase && downloads.IsPeerClientActive()) {
            if (!downloads.ProcessDownloadPrefetch(index, location, data, item, script, period,
                                                   false, continueWhenDiskLimited))
                return false;
            if (data.site != nullptr) downloads.AddListToPeerCache(data.siteName, actionId, data);
        }
        CopyHeaderValues(*headers, data);
    } else {
        {
            const NewEvaluationContext scope(messageSite, index, false);
            const ClientContentEvaluationTimer timer("Action Constraints", location);
            ReadActionFields(location, script, data, true);
        }
        if (data.activateWhenCount != 0 && !data.activated)
            SetVerdict(data, data.activateWhenCount);
        if (!offerPending && !restartPhase && data.constrained) {
            if (item != nullptr)
                item->constraint.SetActivateWhenConstraint(
                    actionId, data.constraintCode, data.siteContext, data.failedActivateWhen,
                    data.contentContext);
            manager.RemoveFromDownloadPendingList(actionId);
            return false;
        }
        std::uint64_t number = 0;
        if (ReadNumber(data.actionDistributionPeriod, number) && number <= 0xFFFFFFFFu)
            period = static_cast<std::uint32_t>(number);
        FindActionSite(data);
    }
    data.distributionPeriod = period;

    data.parameters.MarkPreDownloadEntries();
    if (item != nullptr && data.parameters.HaveSecureActionParameter())
        downloads.DecryptSecureParameters(*item, location, data.parameters);
    const Range<std::uint64_t> body{script.first + data.bodyBegin, script.second};
    const std::string uiText = data.actionUI1;
    if (!restartPhase) {
        if (!ReadNumber(data.contentContext, data.originId)) {
            data.originId = 0;
            return refuse(cNotANumberCode, false);
        }
        if (data.site == nullptr) return refuse(cUnknownSiteCode, true);
        if (body.IsEmpty()) return refuse(cEmptyBodyCode, false);
    }
    if (headerSetPath) {
        if (restartPhase) return true;
        if (offerPending) {
            if (!uiText.empty()) ParseActionUI(uiText, data);
            SetVerdict(data, 0);
            return true;
        }
    }

    {
        OpenFileUse use(location.File());
        if (!headerSetPath && !uiText.empty() && !description.IsEmpty())
            data.description = ReadBytes(location, description.first, description.second);
        if (data.script.empty()) {
            const std::string bytes = ReadBytes(location, body.first, body.second);
            std::string utf8;
            if (!ClientZqvToUTF8(bytes, utf8, "EvaluateActionState")) {
                SetTranscodeConstraint(data, index, item);
                return false;
            }
            data.script = std::move(utf8);
        }
    }

    const std::string& exempt = data.lockingExempt;
    if ((exempt == "0" && IsActionLockActive()) ||
        (exempt != "1" && data.site != nullptr && IsActionLockActive(data.site)))
        return refuse(cActionLockCode, true);
    OptionsManager& options = OptionsManager::The();
    if (options.IsLockedSiteEnabled()) {
        bool allowed = exempt.empty() || exempt == "1";
        if (data.site != nullptr && options.IsLockedSite(LockedSiteView(*data.site)))
            allowed = LockedSiteAction(data.contentType, data.script);
        if (!allowed) return refuse(cLockedSiteCode, true);
    }
    if (!ReadUserInterfaceFlags(uiText, data)) return false;

    const NewEvaluationContext scope(data.site != nullptr ? data.site->SiteMapEntry() : nullptr,
                                     index, false);
    const OriginDravinID origin(data.originId);
    NotationReference notation(location);
    return downloads.ProcessDistributionPeriodAndDownloads(period, data, notation,
                                                           ComputeActionIdentifier(index), item,
                                                           false, continueWhenDiskLimited);
}

} // namespace ActionEvaluationSteps

bool EvaluateActionState(std::uint32_t index, MessageLocation& location,
                         ActionGroupHeaderSet* headers, ActionData& data, bool restartPhase,
                         RelevantActionItem* item, bool offerPending, bool prefetch,
                         bool continueWhenDiskLimited) {
    ActionManager& manager = ActionManager::The();
    const std::uint64_t actionId = location.DravinID();
    if (!restartPhase) {
        ContentAdviceList& list = ManagerAdviceList();
        const ClientContentEvaluationTimer timer("Evaluate Action State", location);
        const RelevantMessage message(list, index, location);
        if (message.contentType != MIMEType(ActionContentType::multipartRelated)) {
            manager.RemoveFromDownloadPendingList(actionId);
            return false;
        }
        const DravinRelevance relevance = message.Relevance();
        list.UpdateRelevance(location, index, relevance.result, relevance.outcome,
                             relevance.subAction);
        if (!location.HasFlag(MessageFlag::relevant)) return false;
    }
    std::uint16_t actionFlags = 0;
    {
        const NotationReference notation(location);
        actionFlags = notation->GetActionState().m_actionFlags;
    }
    if (!restartPhase && HeldForRestartOrLogin(actionFlags, actionId, data, item)) return false;

    const std::uint8_t savedCode = data.constraintCode;
    const bool savedConstrained = data.constrained;
    data.constraintCode = 0;
    data.constrained = false;
    data.noUserRequired = true;
    try {
        return ActionEvaluationSteps::Evaluate(index, location, headers, data, restartPhase, item,
                                               offerPending, prefetch, continueWhenDiskLimited,
                                               actionId, actionFlags);
    } catch (...) {
        data.constraintCode = savedCode;
        data.constrained = savedConstrained;
        manager.RemoveFromDownloadPendingList(actionId);
        throw;
    }
}

namespace ActionEvaluationSteps {

constexpr std::uint8_t cActivationCode = 1;
constexpr std::uint8_t cRestartPendingCode = 211;
constexpr std::uint8_t cLoginPendingCode = 212;
constexpr std::uint8_t cContentTypeCode = 205;

// The leader's site as the text its constraint records name it by.
std::string LeaderSiteText(const MessageLocation& leader) {
    return UTF8ToStd(leader.File().Owner().SiteLocatorText());
}

void CopyGroupPostActionValues(const ActionGroupHeaderSet& headers, ActionData& data) {
    data.postActionUIShutdownAllowCancel = headers.postActionUIShutdownAllowCancel;
    data.postActionUIShutdownPostponeSeconds = headers.postActionUIShutdownPostponeSeconds;
    data.postActionShutdown += headers.postActionShutdown;
    data.actionUIDeadlineToRun += headers.actionUIDeadlineToRun;
    data.actionUIRequestSave = headers.actionUIRequestSave;
    data.actionUIRemoteConsoles = headers.actionUIRemoteConsoles;
    data.trivial = headers.trivialAction == 1;
    if (headers.actionActiveUserRequirement.empty()) {
        data.noUserRequired = true;
        data.userRequired = false;
    } else {
        data.noUserRequired = headers.actionActiveUserRequirement == "None";
        data.userRequired = headers.actionActiveUserRequirement == "RequireUser";
    }
}

void CopyGroupPromptValues(const ActionGroupHeaderSet& headers, ActionData& data) {
    data.actionUIMessageTitle = headers.actionUIMessageTitle;
    data.actionUIMessageText = headers.actionUIMessageText;
    data.actionUIAllowPostponeSeconds = headers.actionUIAllowPostponeSeconds;
    data.actionUIAutorunSeconds = headers.actionUIAutorunSeconds;
    data.actionUIDeadlineToRun += headers.actionUIDeadlineToRun;
    data.actionUIRequestSave = headers.actionUIRequestSave;
    data.actionUIConfirmationMessage = headers.actionUIConfirmationMessage;
    data.actionUIName = headers.actionUIName;
    data.actionDistributor = headers.actionDistributor;
    data.actionIssuerName = headers.actionIssuerName;
    data.endUserGroup = headers.actionUIEndUserGroup;
    data.actionUIShortDescription = headers.actionUIShortDescription;
}

// The group's constraints in their order; false, with the verdict in `data` and the failure
// recorded in the item, at the first that fails.
bool GroupConstraintsHold(std::uint32_t index, const MessageLocation& leader,
                          const ActionGroupHeaderSet& headers, ActionData& data,
                          std::uint64_t leaderId, std::uint16_t leaderFlags,
                          RelevantActionItem* item) {
    std::uint8_t waiting = 0;
    if ((leaderFlags & ActionState::pendingRestart) != 0)
        waiting = cRestartPendingCode;
    else if ((leaderFlags & ActionState::pendingLogin) != 0)
        waiting = cLoginPendingCode;
    if (waiting != 0) {
        SetVerdict(data, waiting);
        if (item != nullptr) {
            item->constraint.Reset();
            item->constraint.SetConstraint(leaderId, waiting, {}, {});
        }
        return false;
    }
    const NewEvaluationContext scope(leader.File().Owner().SiteMapEntry(), index, false);
    GuardReceiver guard(&TheAgentInspectorContext());
    const ClientContentEvaluationTimer timer("Evaluate Multi Action Constraints", leader);
    ConstraintWalk walk(guard, headers);
    walk.actionId = leaderId;
    walk.siteContext = LeaderSiteText(leader);
    walk.selfServiceRetryRule =
        OfferManagerServices::Current().VUPV3() && leader.HasFlag(MessageFlag::offer);
    walk.retryRequested = (leaderFlags & cRetryRequestedFlag) != 0;
    walk.userFromSessions = leader.HasFlag(MessageFlag::actionContent70);
    const ConstraintVerdict verdict =
        TestActionConstraints(walk, item != nullptr ? &item->constraint : nullptr);
    data.constraintCode = verdict.code;
    if (verdict.holds) return true;
    data.constrained = true;
    return false;
}

// Writes the verdict of `data` into the sub-action's state when it differs.
void CopyVerdictToState(MessageLocation& sub, const ActionData& data) {
    NotationReference notation(sub);
    const ActionState& state = notation->GetActionState();
    const bool constrained = (state.m_actionFlags & ActionState::constrained) != 0;
    if (constrained == data.constrained && state.m_statusCode == data.constraintCode) return;
    ActionState& changed = notation.Set()->GetActionState();
    if (data.constrained)
        changed.m_actionFlags |= ActionState::constrained;
    else
        changed.m_actionFlags &= static_cast<std::uint16_t>(~ActionState::constrained);
    changed.m_statusCode = data.constraintCode;
}

void SetActiveLine(NotationReference& leaderState, std::uint16_t line) {
    if (leaderState->GetActionState().m_activeLineNumber != line)
        leaderState.Set()->GetActionState().m_activeLineNumber = line;
}

bool AllowedSubActionType(MIMEType type) {
    static const MIMEType shell(
        MIMEType::Lookup(MIMEMajorType::application, ConstData("x-dravin-windows-shell")));
    static const MIMEType sh(MIMEType::Lookup(MIMEMajorType::application, ConstData("x-sh")));
    return type == MIMEType(ActionContentType::octetStream) || type == shell || type == sh;
}

} // namespace ActionEvaluationSteps

bool EvaluateMultiActionState(std::uint32_t index, MessageLocation& location,
                              ActionGroupHeaderSet& headers, ActionData& data, bool restartPhase,
                              std::uint16_t& subActionNumber, bool& groupComplete, bool& firstRun,
                              std::uint32_t& subActionIndex, std::uint64_t& subActionId,
                              RelevantActionItem* item, bool offerPending, bool prefetch,
                              bool continueWhenDiskLimited, std::string& title) {
    using namespace ActionEvaluationSteps;
    ContentAdviceList& list = ManagerAdviceList();
    const std::uint64_t leaderId = location.DravinID();
    if (!restartPhase) {
        const ClientContentEvaluationTimer timer("Evaluate Multi Action State", location);
        const RelevantMessage message(list, index, location);
        if (message.contentType != MIMEType(MIMEType::multipartDigest)) return false;
        const DravinRelevance relevance = message.Relevance();
        list.UpdateRelevance(location, index, relevance.result, relevance.outcome,
                             relevance.subAction);
    }
    data.constraintCode = 0;
    data.constrained = false;
    NotationReference leaderState(location);
    const std::uint16_t leaderFlags = leaderState->GetActionState().m_actionFlags;
    const bool started = leaderState->GetActionState().m_lastActiveLineNumber != 0;
    const std::uint32_t period = headers.actionDistributionPeriod;

    if ((item == nullptr || !item->groupPrefetchDone) && prefetch && !restartPhase && !started) {
        if (!EvaluationDownloads().ProcessGroupDownloadPrefetch(index, subActionIndex, location,
                                                                item, data, period, prefetch,
                                                                continueWhenDiskLimited))
            return false;
        if (continueWhenDiskLimited && item != nullptr) item->groupPrefetchDone = true;
    }
    const bool presentFirst =
        offerPending && !OptionCache::The().GetValueBoolean(cPresentOfferAfterAllConstraintsOption);
    if (!started && !restartPhase && !presentFirst &&
        !GroupConstraintsHold(index, location, headers, data, leaderId, leaderFlags, item))
        return false;
    if (restartPhase) {
        CopyGroupPostActionValues(headers, data);
        return true;
    }
    const std::string& exempt = headers.lockingExempt;
    if (!exempt.empty() && exempt != "1" && IsActionLockActive()) {
        const std::uint16_t line = leaderState->GetActionState().m_activeLineNumber;
        const std::uint16_t current = line == 0 ? 0 : static_cast<std::uint16_t>(line - 1);
        if (!started || ActionManagerServices::Current().FindSubActionAdviceListIndex(
                            index, current) < list.Count()) {
            SetVerdict(data, cActionLockCode);
            if (item != nullptr) {
                item->constraint.Reset();
                item->constraint.SetConstraint(leaderId, cActionLockCode, {}, {});
            }
            return false;
        }
        groupComplete = true;
        SetActiveLine(leaderState, static_cast<std::uint16_t>(current + 1));
        return false;
    }
    if (offerPending) {
        data.offerAnnounce = headers.offerAnnounce == 1;
        data.actionUIRemoteConsoles = headers.actionUIRemoteConsoles;
        data.postActionShutdown += headers.postActionShutdown;
        data.offerUICategory = headers.offerUICategory;
        data.offerUIHTML = headers.offerUIHTML;
        data.actionUI1 += headers.actionUI1;
        CopyGroupPromptValues(headers, data);
        if (!data.actionUI1.empty()) ParseActionUI(data.actionUI1, data);
        SetVerdict(data, 0);
        return true;
    }

    firstRun = !started;
    data.actionUIProgressTitle = headers.actionUIProgressTitle;
    data.actionUIProgressText = headers.actionUIProgressText;
    const std::uint16_t activeLine = leaderState->GetActionState().m_activeLineNumber;
    std::uint16_t number =
        firstRun || activeLine == 0 ? 0 : static_cast<std::uint16_t>(activeLine - 1);
    data.needsPrompt = false;
    data.actionUI1 += headers.actionUI1;
    if (firstRun) CopyGroupPromptValues(headers, data);
    CopyGroupPostActionValues(headers, data);
    GroupActivationConstraint passedOver;
    bool anyPassedOver = false;

    ActionManagerServices& actions = ActionManagerServices::Current();
    for (;; ++number) {
        const std::uint32_t subIndex = actions.FindSubActionAdviceListIndex(index, number);
        if (subIndex >= list.Count()) break;
        subActionNumber = number;
        subActionIndex = subIndex;
        MessageLocation& sub = list[subIndex];
        subActionId = sub.DravinID();
        bool goOn = false;
        bool skipped = false;
        if (EvaluateSubActionState(firstRun, subIndex, index, sub, data, goOn, skipped,
                                   firstRun ? period : 0, headers, &passedOver, item, title,
                                   continueWhenDiskLimited)) {
            if (number >= leaderState->GetActionState().m_activeLineNumber)
                SetActiveLine(leaderState, static_cast<std::uint16_t>(number + 1));
            if (firstRun && continueWhenDiskLimited) LogRemovedFiles(index, data.siteName);
            return true;
        }
        if (!goOn) {
            CopyVerdictToState(sub, data);
            SetActiveLine(leaderState, static_cast<std::uint16_t>(number + 1));
            return false;
        }
        if (skipped) {
            ActionData passed;
            SetVerdict(passed, cActivationCode);
            NotationReference subState(sub);
            const ActionState& state = subState->GetActionState();
            if ((state.m_actionFlags & ActionState::constrained) == 0 ||
                state.m_statusCode != cActivationCode)
                CopyVerdictToState(sub, passed);
            anyPassedOver = true;
        }
        if (number == 0xFFFF) break;
    }
    if (firstRun && anyPassedOver) {
        SetVerdict(data, cActivationCode);
        if (item != nullptr && !passedOver.Overflowed()) {
            item->constraint.Reset();
            item->constraint.SetConstraint(leaderId, cActivationCode, {}, {});
            item->constraint.groupConstraint =
                std::make_unique<GroupActivationConstraint>(std::move(passedOver));
        }
        return false;
    }
    groupComplete = true;
    if (!firstRun) SetActiveLine(leaderState, static_cast<std::uint16_t>(number + 1));
    return false;
}

bool EvaluateSubActionState(bool firstRun, std::uint32_t subIndex, std::uint32_t groupIndex,
                            MessageLocation& sub, ActionData& data, bool& goOn, bool& skipped,
                            std::uint32_t distributionPeriod, ActionGroupHeaderSet& headers,
                            GroupActivationConstraint* constraint, RelevantActionItem* item,
                            std::string& title, bool continueWhenDiskLimited) {
    using namespace ActionEvaluationSteps;
    ActionManager& manager = ActionManager::The();
    goOn = false;
    const std::uint64_t subId = sub.DravinID();
    if (!ResampleRelevance(sub, subIndex, subId, goOn)) return false;
    Range<std::uint64_t> script;
    Range<std::uint64_t> description;
    CallParseAction(sub, script, description, subId, item, title);

    ActionData own;
    {
        const NewEvaluationContext scope(sub.File().Owner().SiteMapEntry(), subIndex, false);
        const ClientContentEvaluationTimer timer("SubAction Constraints", sub);
        ReadActionFields(sub, script, own, true, false);
    }
    data.constraintCode = 0;
    data.constrained = false;
    if (own.activateWhenCount != 0 && !own.activated) {
        goOn = true;
        skipped = true;
        std::uint64_t origin = 0;
        if (!ReadNumber(own.contentContext, origin)) origin = 0;
        if (constraint != nullptr)
            constraint->AddSubAction(origin, subIndex - groupIndex, own.failedActivateWhen,
                                     own.siteContext);
        return false;
    }
    if (sub.HasFlag(MessageFlag::actionContent70)) {
        GuardReceiver guard(&TheAgentInspectorContext());
        if (!CheckUserConstraint(own, headers, subIndex, groupIndex, goOn, skipped, constraint,
                                 guard))
            return false;
    }
    own.parameters.MarkPreDownloadEntries();
    if (item != nullptr && own.parameters.HaveSecureActionParameter())
        EvaluationDownloads().DecryptSecureParameters(*item, sub, own.parameters);

    data.contentContext = own.contentContext;
    data.siteContext = own.siteContext;
    data.bodyBegin = own.bodyBegin;
    data.bodyEnd = own.bodyEnd;
    data.contentType = own.contentType;
    data.activateWhenCount = own.activateWhenCount;
    data.activated = own.activated;
    if (data.postActionShutdown.empty()) data.postActionShutdown = own.postActionShutdown;
    if (data.postActionUIShutdownAllowCancel == 0)
        data.postActionUIShutdownAllowCancel = own.postActionUIShutdownAllowCancel;
    if (data.postActionUIShutdownPostponeSeconds == 0)
        data.postActionUIShutdownPostponeSeconds = own.postActionUIShutdownPostponeSeconds;
    if (data.postActionUIMessageTitle.empty())
        data.postActionUIMessageTitle = own.postActionUIMessageTitle;
    if (data.postActionUIMessageText.empty())
        data.postActionUIMessageText = own.postActionUIMessageText;
    data.parameters = own.parameters;

    const Range<std::uint64_t> body{script.first + own.bodyBegin, script.second};
    FindActionSite(data);
    if (!ReadNumber(data.contentContext, data.originId)) {
        data.originId = 0;
        manager.RemoveFromDownloadPendingList(subId);
        throw ActionSyntaxError(0);
    }
    if (data.site == nullptr) {
        data.site = manager.GetActionSite();
        if (data.site == nullptr) {
            manager.RemoveFromDownloadPendingList(subId);
            SetVerdict(data, cUnknownSiteCode);
            return false;
        }
        data.siteName = UTF8ToStd(data.site->Name());
    }
    std::uint16_t subFlags = 0;
    {
        const NotationReference subState(sub);
        data.actualDownloadSize = subState->GetActionState().m_largestDownloadSize;
        subFlags = subState->GetActionState().m_actionFlags;
    }
    std::uint8_t waiting = 0;
    if ((subFlags & ActionState::pendingRestart) != 0)
        waiting = cRestartPendingCode;
    else if (firstRun && (subFlags & ActionState::pendingLogin) != 0)
        waiting = cLoginPendingCode;
    if (waiting != 0) {
        SetVerdict(data, waiting);
        manager.RemoveFromDownloadPendingList(subId);
        return false;
    }
    if (body.IsEmpty()) {
        manager.RemoveFromDownloadPendingList(subId);
        goOn = true;
        return false;
    }
    {
        OpenFileUse use(sub.File());
        std::string utf8;
        if (!ClientZqvToUTF8(ReadBytes(sub, body.first, body.second), utf8,
                             "EvaluateSubActionState")) {
            SetTranscodeConstraint(data, subIndex, item);
            return false;
        }
        data.script = std::move(utf8);
    }
    if (!AllowedSubActionType(data.contentType)) {
        SetVerdict(data, cContentTypeCode);
        throw ActionSyntaxError(0);
    }
    if (!ReadUserInterfaceFlags(data.actionUI1, data)) return false;

    const NewEvaluationContext scope(data.site->SiteMapEntry(), subIndex, false);
    const OriginDravinID origin(data.originId);
    NotationReference subState(sub);
    return EvaluationDownloads().ProcessDistributionPeriodAndDownloads(
        distributionPeriod, data, subState, ComputeActionIdentifier(subIndex), item, false,
        continueWhenDiskLimited);
}
