// Whether an action or a multi-action group may run now.
#include "agent/actions/manager/ActionEvaluation.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/fields/ActionFieldReceiver.h"
#include "agent/actions/groups/ActionGroupHeaderSet.h"
#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/actions/manager/ActionConstraintWalk.h"
#include "agent/actions/manager/ActionFileParsing.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/manager/ActionStateEvaluation.h"
#include "agent/actions/manager/DistributionPeriod.h"
#include "agent/actions/relevant/RelevantActionList.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/eval/context/TarnelContext.h"
#include "agent/eval/questions/ClientTranscodeHooks.h"
#include "agent/main/GuardReceiver.h"
#include "agent/main/inspection/AgentTarnelServices.h"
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
#include <stdexcept>
#include <utility>

namespace {

// Until the download side is connected the evaluation has nothing to hand its downloads to.
class NoDownloadSide final : public EvaluationDownloadServices {
public:
    bool ProcessDistributionPeriodAndDownloads(std::uint32_t, ActionData&, NotationReference&,
                                               const ActionLogID&, RelevantActionItem*, bool,
                                               bool) override {
        return true;
    }
    bool ProcessDownloadPrefetch(std::uint32_t, const MessageLocation&, ActionData&,
                                 RelevantActionItem*, Range<std::uint64_t>&, std::uint32_t, bool,
                                 bool) override {
        return true;
    }
    bool ProcessGroupDownloadPrefetch(std::uint32_t, std::uint32_t&, const MessageLocation&,
                                      RelevantActionItem*, ActionData&, std::uint32_t, bool,
                                      bool) override {
        return true;
    }
    void DecryptSecureParameters(RelevantActionItem&, const MessageLocation&,
                                 ActionParameterTable&) override {}
    bool IsPeerClientActive() override { return false; }
    void AddListToPeerCache(const std::string&, std::uint64_t, const ActionData&) override {}
};

EvaluationDownloadServices* installedDownloads = nullptr;

} // namespace

EvaluationDownloadServices& EvaluationDownloads() {
    static NoDownloadSide own;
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

void Constrain(ActionData& data, std::uint8_t code) {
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
                      ActionData& data, bool testActivation) {
    ActionFieldReceiver fields(data, testActivation, !testActivation);
    ReadFile(location.File().Location(), fields, script.first, script.second);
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
        Constrain(data, code);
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
        if (data.activateWhenCount != 0 && !data.activated) Constrain(data, data.activateWhenCount);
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
            Constrain(data, 0);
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
    if (!uiText.empty() && !ParseActionUI(uiText, data)) return false;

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

bool EvaluateMultiActionState(std::uint32_t, MessageLocation&, ActionGroupHeaderSet&, ActionData&,
                              bool, std::uint16_t&, bool&, bool&, std::uint32_t&, std::uint64_t&,
                              RelevantActionItem*, bool, bool, bool, std::string&) {
    throw std::logic_error("EvaluateMultiActionState: not available yet");
}

bool EvaluateSubActionState(bool, std::uint32_t, std::uint32_t, MessageLocation&, ActionData&,
                            bool&, bool&, std::uint32_t, ActionGroupHeaderSet&,
                            GroupActivationConstraint*, RelevantActionItem*, std::string&, bool) {
    throw std::logic_error("EvaluateSubActionState: not available yet");
}
