// Taking an action: ActionManager::TakeAction decides for one relevant action whether it is left
// alone, offered, shown to the console user, held for the restart it asked for or started as the
// running action, and turns every failure on the way into a final state of the action.
#include "agent/actions/manager/TakingAnAction.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/fields/ActionFieldReceiver.h"
#include "agent/actions/groups/ActionGroupHeaderSet.h"
#include "agent/actions/groups/ActionGroupReader.h"
#include "agent/actions/manager/ActionCycle.h"
#include "agent/actions/manager/ActionFileParsing.h"
#include "agent/actions/manager/ActionInspectorData.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/manager/ActionMessages.h"
#include "agent/actions/manager/DistributionPeriod.h"
#include "agent/actions/manager/RestartLine.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/actions/restarts/PendingRestarts.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/actions/running/RunningActionServices.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/control/ClientBusyTracker.h"
#include "agent/control/log/EMsg.h"
#include "agent/eval/history/ActionHistoryIO.h"
#include "agent/eval/questions/ClientTranscodeHooks.h"
#include "agent/reports/ReportManager.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/notation/MessageFlags.h"
#include "agent/sites/notation/Notation.h"
#include "agent/ui/UIData.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/streams/StringReceiver.h"
#include "foundation/text/timeparse/TextToTime.h"

#include <sys/stat.h>

#include <optional>
#include <stdexcept>
#include <typeinfo>

namespace {

TakeActionServices*& InstalledServices() {
    static TakeActionServices* services = nullptr;
    return services;
}

// The action's state flags and codes that taking an action writes.
constexpr std::uint16_t cTakeRestartPending = 0x1000;
constexpr std::uint16_t cTakeRestartNotShutdown = 0x2000;
constexpr std::uint16_t cTakeRetryRequested = 0x8000;
constexpr std::uint16_t cTakeOfferAccepted = 0x100;
constexpr std::uint8_t cTakeWaitingForRestart = 220;
constexpr std::uint8_t cTakeSignatureFailed = 222;
constexpr std::uint8_t cTakeMalformed = 226;
constexpr std::uint8_t cTakeDownloadFolderFailed = 227;
constexpr std::uint8_t cTakeSiteLocked = 245;
constexpr std::uint8_t cTakeNoDistributingSite = 235;
constexpr std::uint8_t cTakeDownloadJobFailed = 213;
constexpr std::uint8_t cTakeDownloadConfigurationError = 215;
constexpr std::uint8_t cTakeHashMismatch = 236;
constexpr std::uint8_t cTakePluginInterrupted = 240;

// How long a satisfied action group filter lets the action start without asking again.
const TimeInterval cTakeGroupFilterGrace = TimeInterval::Second() * (30 * 60);

// A take that failed for a cause outside the action waits this long before its next try, twice
// as long after each further failure, up to the action's own retry delay or, for an action
// without one, the longest wait: the next pass could not change the cause.
const TimeInterval cTakeFirstRetryWait = TimeInterval::Second() * 4;
const TimeInterval cTakeLongestRetryWait = TimeInterval::Second() * (15 * 60);

constexpr ActionShellParser::CommandType cTakeRestartCommand = 28;

bool IsActionScriptType(const MIMEType& type) {
    static const MIMEType script(MIMEType::Lookup(
        MIMEMajorType::application, ConstData(std::string_view("x-dravin-windows-shell"))));
    return type == script;
}

Site* SiteOfLocation(const MessageLocation& location) {
    return dynamic_cast<Site*>(&location.File().Owner());
}

// The verdict that is written back at the end: the state's failed flag and code.
struct TakeVerdict {
    bool failed = false;
    std::uint8_t code = 0;
};

void MarkTakeFailed(TakeVerdict& verdict, std::uint8_t code) {
    verdict.failed = true;
    verdict.code = code;
}

// Thrown inside TakeAction for a malformed action; mapped like a syntax error.
ActionSyntaxError MalformedAction() {
    return ActionSyntaxError(0);
}

std::string ExceptionText(const std::exception& failure) {
    if (const auto* own = dynamic_cast<const DebuggableException*>(&failure))
        return std::string(typeid(*own).name()) + " " + UTF8ToStd(own->uwhat());
    return std::string(typeid(failure).name()) + " " + failure.what();
}

// A mailbox site holds actions sent to this computer alone: they run only when their
// "action-distributor" header names an action site the agent knows.
bool DistributedByAnActionSite(const ActionManager& manager, std::uint32_t index,
                               const RelevantActionItem* item) {
    std::string distributor;
    if (item != nullptr && item->headers) distributor = item->headers->actionDistributor;
    if (distributor.empty()) {
        ActionData headers;
        if (manager.ReadActionHeaders(index, headers)) distributor = headers.actionDistributor;
    }
    if (distributor.empty()) return false;
    const Site* named = Site::FindSiteWithName(StdToUTF8Ref(distributor));
    return named != nullptr && named->IsActionSite();
}

// A text of the action as the users read it: its percent escapes decoded in the content
// exchange set.
std::string UIText(const std::string& text) {
    return PercentDecodedUIText(text, GetZQVNamedTextEncoding());
}

// When a prompted action must run, as the prompt tells the user-interface manager. The deadline
// is the moment the action's deadline text names (a text without a zone is read in UTC or in
// local time, as the action asks), else the run-at instant the manager fixed at an earlier
// prompt; without either the manager waits the default delay from the first showing. A restart
// prompt waits its postpone time; an ordinary one the autorun seconds, which also make the
// action run by itself at the deadline, else the seconds the user may postpone it. An
// unreadable deadline text is logged and counts as none.
void SetPromptDeadline(UIActionData& request, const ActionData& data, Instant runAt, bool universal,
                       bool restartPrompt, std::uint32_t postponeTime, const ActionLogID& logId) {
    const TimeZone zone = universal ? TimeZone() : TimeZone::Local();
    bool named = false;
    if (!data.actionUIDeadlineToRun.empty()) {
        try {
            request.deadline = TextToTime(StdToUTF8Ref(data.actionUIDeadlineToRun), zone);
            named = true;
        } catch (const std::exception&) {
            LogActionMessage(logId, "Unreadable deadline: " + data.actionUIDeadlineToRun);
        }
    }
    if (!named && runAt != Instant()) request.deadline = TimeObject(runAt, zone);
    if (restartPrompt) {
        request.defaultDeadlineDelay = postponeTime;
        request.hasDeadline = named;
    } else if (data.actionUIAutorunSeconds != 0) {
        request.defaultDeadlineDelay = data.actionUIAutorunSeconds;
        request.hasDeadline = true;
    } else {
        request.defaultDeadlineDelay = data.actionUIAllowPostponeSeconds;
        request.hasDeadline = named;
    }
    request.deadlineWord = request.hasDeadline ? 1 : 0;
}

// The action-history records of an action that starts: for a group whose sub-action runs, the
// group's record first, then the running action's own. The history is a record for the users:
// a failure to write it changes nothing for the action.
void CreateActionHistoryEntry(ActionHistoryIO* history, const ActionData& data,
                              std::uint64_t actionId, std::uint64_t runningId, bool group,
                              const Instant& issued, bool offer, const std::string& subIds) {
    if (history == nullptr) return;
    try {
        const std::string name = UIText(data.actionUIName);
        if (group)
            history->CreatePerActionData(actionId, data.actionIssuerName, issued, name, "", "", "",
                                         false, data.trivial, offer, true, subIds);
        if (group && runningId == actionId) return;
        const char* typeName = data.contentType.Name();
        history->CreatePerActionData(runningId, data.actionIssuerName, issued, name, data.script,
                                     typeName != nullptr ? typeName : "", "", false, data.trivial,
                                     offer, false, "");
    } catch (...) {
    }
}

// The user who answered for this instance of the action, as the history recorded it, joins the
// action's parameters as "action end user name". An action that defines that parameter itself
// keeps its own.
void AddEndUserName(ActionHistoryIO* history, std::uint64_t actionId, std::uint16_t instance,
                    ActionParameterTable& parameters) {
    if (history == nullptr) return;
    ActionHistoryDetails details;
    try {
        if (!history->ReadActionHistoryDetails(actionId, instance, details)) return;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return;
    }
    // The value runs to the definition's last quote, so a name may hold quotes; it is taken as
    // written, never percent-decoded.
    parameters.Add("\"action end user name\"=\"" + details.userName + "\"", false);
}

// The script of the action whose part lies in `script`, as UTF-8; empty when it does not convert.
std::string ScriptText(const MessageLocation& location, const Range<std::uint64_t>& script,
                       const ActionData& data) {
    std::string bytes;
    StringReceiver receiver(bytes);
    ReadFile(location.File().Location(), receiver, script.first + data.bodyBegin, script.second,
             nullptr);
    std::string utf8;
    if (!ClientZqvToUTF8(bytes, utf8, "CreatePreliminaryActionHistory")) return "";
    return utf8;
}

// The action file's stamp; none when it cannot be read (its signature is then always checked).
std::optional<ActionFileStamp> StampOf(const FileLocation& file) {
    UnixPlatform::UnixFileInfo info;
    if (info.Set(file) != 0 || info.State() != UnixPlatform::UnixFileInfo::entry)
        return std::nullopt;
    const struct stat& status = info.TargetStatus();
    const auto nanoseconds = [](const timespec& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
    };
    return ActionFileStamp{static_cast<std::uint64_t>(status.st_dev),
                           static_cast<std::uint64_t>(status.st_ino),
                           static_cast<std::uint64_t>(status.st_size), nanoseconds(status.st_mtim),
                           nanoseconds(status.st_ctim)};
}

// Sets the item's next try after a take that failed for a cause outside the action.
void WaitBeforeTheNextTake(RelevantActionItem& item, Instant now) {
    TimeInterval bound = cTakeLongestRetryWait;
    if (item.headers && item.headers->ActionRetryDelay() > TimeInterval::Zero())
        bound = item.headers->ActionRetryDelay();
    TimeInterval wait =
        item.takeWait == TimeInterval::Zero() ? cTakeFirstRetryWait : item.takeWait * 2;
    if (wait > bound) wait = bound;
    item.takeWait = wait;
    item.takeNotBefore = now + wait;
}

bool WithinGroupFilterGrace(std::uint64_t satisfiedAt, Instant now) {
    const Instant at = Instant(static_cast<std::int64_t>(satisfiedAt));
    const TimeInterval difference = now > at ? now - at : at - now;
    return difference < cTakeGroupFilterGrace;
}

// Reads the group headers of `location`'s message into `item` (kept when the reader reached
// their end; a reader's error passes through).
void ReadGroupHeaders(MessageLocation& location, RelevantActionItem& item) {
    auto headers = std::make_unique<ActionGroupHeaderSet>();
    ActionGroupHeaderSetMaker maker;
    try {
        ReadActionGroup(location.File().Location(),
                        {location.GetRange().begin, location.GetRange().end}, maker(*headers));
    } catch (const ActionGroupHeadersComplete&) {
        item.headers = std::move(headers);
    }
}

} // namespace

TakeActionServices& TakeActionServices::Current() {
    TakeActionServices* services = InstalledServices();
    if (services == nullptr) throw std::logic_error("no action-taking services installed");
    return *services;
}

void TakeActionServices::Install(TakeActionServices* services) {
    InstalledServices() = services;
}

bool TakeActionServices::IsInstalled() {
    return InstalledServices() != nullptr;
}

std::unique_ptr<ActiveAction> ActionManager::ReleaseActiveAction() {
    return std::move(activeAction);
}

std::uint16_t ActionManager::ActionInstantiation(const ActionState& state) {
    return static_cast<std::uint16_t>(state.m_firstActiveCount +
                                      (state.m_activeCount == 0 ? 1 : 0));
}

void ActionManager::CreatePreliminaryActionHistory(RelevantActionItem& item) {
    ContentAdviceList& list = ManagerAdviceList();
    if (item.index >= list.Count()) return;
    MessageLocation& location = list[item.index];
    const std::uint64_t actionId = location.DravinID();
    const bool groupLeader = list.IsMultiActionGroupLeader(item.index);
    const bool offer = location.HasFlag(MessageFlag::offer);
    Site* const site = SiteOfLocation(location);

    if (actionHistory) {
        try {
            ActionData data;
            Instant issued;
            std::string subIds;
            bool recordable = true;
            if (groupLeader) {
                if (!item.headers) ReadGroupHeaders(location, item);
                if (item.headers) {
                    data.actionUIName = item.headers->actionUIName;
                    data.actionIssuerName = item.headers->actionIssuerName;
                    data.trivial = item.headers->trivialAction == 1;
                }
                std::uint32_t count = 0;
                std::uint32_t type = 0;
                GetSubActionIds(item.index, count, subIds, type, &issued);
            } else {
                Range<std::uint64_t> script, description;
                std::string title;
                recordable = ParseAction(location, script, description, title);
                if (recordable) {
                    ActionFieldReceiver fields(data, false, false);
                    ReadFile(location.File().Location(), fields, script.first, script.second);
                    data.script = ScriptText(location, script, data);
                    bool valid = false;
                    issued = GetActionIssueDate(data, valid);
                }
            }
            if (recordable)
                CreateActionHistoryEntry(actionHistory.get(), data, actionId, actionId, groupLeader,
                                         issued, offer, subIds);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            // An action that cannot be read is recorded when it starts, or not at all.
        }
    }

    // Only the action's relevance and analyses move: it has not run, so neither its failed mark
    // nor its group changes. The caller is handling the users' answers: a relevance that cannot
    // be evaluated now is evaluated at the next pass, and the other answers still count.
    try {
        bool hasTryDelay = false, runToCompletion = false, continueOnError = false;
        if (!list.EvaluateDravinRelevance(site, actionId, hasTryDelay, runToCompletion,
                                          continueOnError))
            return;
        UpdateActionState(item.index, false, false, false, true, true);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        DebugMessage("CreatePreliminaryActionHistory: ", ExceptionText(failure));
    }
}

void ActionManager::SetRestartOnlyState(bool on) {
    restartOnlyState = on;
    if (ActionCycleServices::IsInstalled()) ActionCycleServices::Current().SetBypassSleep(on);
}

bool ActionManager::TakeAction(std::uint32_t index, bool userAccepted, bool restartRePrompt,
                               bool hasDelay, std::uint32_t delaySeconds,
                               ActionShellParser::CommandType restartType, RelevantActionItem* item,
                               bool& dropItem, bool restartFromCommand, ClientBusyTracker& busy) {
    dropItem = false;
    TakeActionServices& services = TakeActionServices::Current();
    // A take that failed for a cause outside the action is not tried before its time.
    if (item != nullptr && restartType == 0 && services.Now() < item->takeNotBefore) return false;
    ContentAdviceList& list = ManagerAdviceList();
    MessageLocation& location = list[index];
    const std::uint64_t actionId = location.DravinID();
    const ActionLogID logId = ComputeActionIdentifier(index);
    Site* const site = SiteOfLocation(location);
    const bool restartPhase = restartType != 0;
    const bool groupLeader = list.IsMultiActionGroupLeader(index);

    ActionData data;
    TakeVerdict verdict;
    TakeVerdict onEntry;
    {
        NotationReference notation(location);
        const ActionState& state = notation->GetActionState();
        onEntry.failed = (state.m_actionFlags & ActionState::constrained) != 0;
        onEntry.code = state.m_statusCode;
    }
    data.constrained = onEntry.failed;
    data.constraintCode = onEntry.code;

    std::uint32_t runningIndex = index;
    std::uint64_t runningId = actionId;
    bool started = false;
    bool answer = false;
    const auto finish = [&](bool result) {
        currentParameterTable = nullptr;
        return result;
    };
    const auto writeVerdict = [&](const TakeVerdict& want) {
        NotationReference notation(location);
        ActionState& state = notation.Set()->GetActionState();
        const bool failedNow = (state.m_actionFlags & ActionState::constrained) != 0;
        if (failedNow == want.failed && state.m_statusCode == want.code) return;
        if (want.failed)
            state.m_actionFlags |= ActionState::constrained;
        else
            state.m_actionFlags &= static_cast<std::uint16_t>(~ActionState::constrained);
        state.m_statusCode = want.code;
    };
    const auto signatureFailed = [&](std::string_view purpose) {
        ReportManager::The().SetReportPending();
        MarkActionAnalysisForEvaluation(index, actionId);
        LogActionMessage(logId, "action failed signature verification for " + std::string(purpose));
        TakeVerdict failed;
        MarkTakeFailed(failed, cTakeSignatureFailed);
        writeVerdict(failed);
        NotationReference notation(location);
        notation.Set()->GetActionState().m_activeLineNumber = 0;
        return finish(false);
    };

    try {
        if (!location.HasFlag(MessageFlag::leaf) && !groupLeader) {
            LogActionMessage(logId, "Badly formed action.");
            throw MalformedAction();
        }
        if (groupLeader || location.HasFlag(MessageFlag::actionContent70)) {
            RelevantActionItem& own =
                item != nullptr && item->index == index
                    ? *item
                    : RelevantActions().FindRelevantActionInSet(index, actionId);
            if (!own.headers) {
                try {
                    ReadGroupHeaders(location, own);
                } catch (...) {
                    LogActionMessage(logId, "Failed reading action group headers.");
                    LogActionMessage(logId, "Badly formed action headers.");
                    throw MalformedAction();
                }
            }
            if (item == nullptr) item = &own;
        }

        if (site != nullptr && site->m_siteType.IsMailboxSite() &&
            !DistributedByAnActionSite(*this, index, item)) {
            if (item != nullptr) {
                item->constraint.Reset();
                item->constraint.reason = cTakeNoDistributingSite;
                item->constraint.actionId = actionId;
            }
            RemoveFromDownloadPendingList(actionId);
            verdict = onEntry;
            MarkTakeFailed(verdict, cTakeNoDistributingSite);
            writeVerdict(verdict);
            return finish(false);
        }

        // The prefetch stage serves only actions that ask for it in their headers.
        const PrefetchStageSettings stage = services.PrefetchStage();
        const bool prefetch = stage.enabled && item != nullptr && item->headers &&
                              item->headers->actionDownloadDuringPrecachestage != 0;
        const bool continueWhenDiskLimited = prefetch && stage.continueWhenDiskLimited;

        bool offerPending = false;
        {
            NotationReference notation(location);
            offerPending = location.HasFlag(MessageFlag::offer) &&
                           (notation->GetActionState().m_actionFlags & cTakeOfferAccepted) == 0;
        }

        TakeEvaluation evaluation{index,        location,     item ? item->headers.get() : nullptr,
                                  data,         restartPhase, item,
                                  offerPending, prefetch,     continueWhenDiskLimited};
        bool go = false;
        GroupOutcome outcome;
        if (groupLeader) {
            go = site != nullptr && !services.IsLockedSite(*site) &&
                 services.EvaluateGroup(evaluation, outcome);
            if (go && outcome.runsSubAction) {
                runningIndex = outcome.subIndex;
                runningId = outcome.subId;
            }
        } else {
            go = services.EvaluateAction(evaluation);
        }
        verdict.failed = data.constrained;
        verdict.code = data.constraintCode;

        if (!go) {
            if (groupLeader && outcome.complete && outcome.firstRun) {
                dropItem = true;
            } else if (groupLeader && !outcome.complete && site != nullptr &&
                       services.IsLockedSite(*site)) {
                // A group waits on a locked site: it is held for the lock, not for its members.
                MarkTakeFailed(verdict, cTakeSiteLocked);
                if (item != nullptr) item->constraint.Reset();
            }
            writeVerdict(verdict);
            return finish(false);
        }

        if (offerPending) {
            if (!OfferManagerServices::Current().VUPV3()) {
                auto offer = std::make_unique<UIOfferData>();
                offer->offerId = actionId;
                offer->title = UIText(data.actionUIName);
                offer->isGroup = groupLeader;
                offer->relevant = location.HasFlag(MessageFlag::relevant);
                offer->beenAccepted = location.HasFlag(MessageFlag::beenAccepted);
                services.SendToUI(std::move(offer));
                if (item != nullptr) item->checked = true;
            }
            writeVerdict(onEntry);
            ReportManager::The().SetReportPending();
            MarkActionAnalysisForEvaluation(index, actionId);
            return finish(true);
        }

        if (site != nullptr && data.downloadList.GetCount() != 0)
            services.ShareDownloadsWithPeers(runningId, *site, data.downloadList);

        const bool consoleUser = services.ConsoleUserPresent();
        const bool prompt = !userAccepted && data.needsPrompt;
        if (prompt || (restartPhase && consoleUser)) {
            if (item == nullptr || !item->flag3) {
                if (!services.ActionFileSignatureValid(location)) return signatureFailed("UI");
                LogActionMessage(logId, "Action signature verified for UI");
                if (item != nullptr) item->flag3 = true;
            }
            ReportManager::The().SetReportPending();
            MarkActionAnalysisForEvaluation(index, actionId);
            auto request = std::make_unique<UIActionData>();
            request->actionId = actionId;
            request->title = UIText(data.actionUIName);
            request->description = UIText(data.actionUIShortDescription);
            request->preActionMessage = UIText(data.actionUIConfirmationMessage);
            request->requestSave = data.actionUIRequestSave != 0;
            request->remoteConsoles = data.actionUIRemoteConsoles != 0;
            request->previewText = groupLeader ? "*** Group Action ***" : data.script;
            request->postActionCommand = restartType;
            {
                NotationReference notation(location);
                SetPromptDeadline(
                    *request, data, notation->GetActionState().m_runAtTime,
                    item != nullptr && item->headers && item->headers->actionUseUTC != 0,
                    restartPhase,
                    restartRePrompt
                        ? 0
                        : (restartFromCommand ? delaySeconds
                                              : data.postActionUIShutdownPostponeSeconds),
                    logId);
            }
            services.SendToUI(std::move(request));
            if (item != nullptr) item->checked = true;
            if (restartPhase) {
                MarkTakeFailed(verdict, cTakeWaitingForRestart);
                SetGlobalRestartPending();
            }
            writeVerdict(verdict);
            return finish(true);
        }

        if (restartPhase) {
            ReportManager::The().ForceReport();
            MarkActionAnalysisForEvaluation(index, actionId);
            restartActionID = actionId;
            restartCmdType = restartType;
            restartForce = hasDelay;
            SetRestartOnlyState(true);
            lastRestartAttempt = Instant();
            MarkTakeFailed(verdict, cTakeWaitingForRestart);
            writeVerdict(verdict);
            {
                NotationReference notation(location);
                ActionState& state = notation.Set()->GetActionState();
                state.m_actionFlags |= cTakeRestartPending;
                if (restartType == cTakeRestartCommand)
                    state.m_actionFlags |= cTakeRestartNotShutdown;
                else
                    state.m_actionFlags &= static_cast<std::uint16_t>(~cTakeRestartNotShutdown);
                state.m_runAtTime = Instant();
            }
            SetGlobalRestartPending();
            return finish(true);
        }

        // A try after a failure outside the action trusts the check made before it while the
        // action file is unchanged.
        const std::optional<ActionFileStamp> stamp = StampOf(location.File().Location());
        if (item == nullptr || !stamp || item->verifiedFile != stamp) {
            if (item != nullptr) item->verifiedFile.reset();
            if (!services.ActionFileSignatureValid(location)) return signatureFailed("Execution");
            LogActionMessage(logId, "Action signature verified for Execution");
        }
        if (item != nullptr) item->flag3 = true;

        if (item != nullptr && !data.groupFilter.empty() &&
            (!item->workFlag2 || !WithinGroupFilterGrace(item->workValue, services.Now()))) {
            item->checked = true;
            item->workFlag2 = false;
            auto request = std::make_unique<UIActionData>();
            request->actionId = actionId;
            request->title = UIText(data.actionUIName);
            request->endUserGroup = data.groupFilter;
            services.SendToUI(std::move(request));
            writeVerdict(verdict);
            return finish(false);
        }

        if (site != nullptr) {
            if (IsActionScriptType(data.contentType)) {
                if (!services.EmptyDownloadFolder(*site)) {
                    LogActionMessage(logId, "Cannot empty _Download directory");
                    MarkTakeFailed(verdict, cTakeDownloadFolderFailed);
                    writeVerdict(verdict);
                    if (item != nullptr) {
                        WaitBeforeTheNextTake(*item, services.Now());
                        item->verifiedFile = stamp;
                    }
                    return finish(false);
                }
                if (!services.MoveDownloads(runningId, *site)) {
                    LogActionMessage(logId, "MoveFiles before running action failed");
                    services.CancelDownloads(runningId, *site);
                    throw DownloadJobFailed();
                }
            } else {
                services.EnsureDownloadFolder(*site);
            }
        }

        if (item != nullptr) {
            item->takeWait = TimeInterval::Zero();
            item->takeNotBefore = Instant();
            item->verifiedFile.reset();
        }
        if (runningId == actionId) {
            LogActionMessage(logId, "starting action");
        } else {
            LogActionMessage(logId, "starting group action");
            LogActionMessage(ComputeActionIdentifier(runningIndex), "starting sub action");
        }
        if (!restartPhase) {
            bool issuedValid = false;
            const Instant issued = GetActionIssueDate(data, issuedValid);
            const bool offer = location.HasFlag(MessageFlag::offer);
            std::string subIds;
            if (groupLeader) {
                std::uint32_t count = 0;
                std::uint32_t type = 0;
                GetSubActionIds(index, count, subIds, type, nullptr);
            }
            CreateActionHistoryEntry(actionHistory.get(), data, actionId, runningId, groupLeader,
                                     issued, offer, subIds);
            std::uint16_t runs = 0;
            std::uint16_t instance = 0;
            {
                NotationReference notation(location);
                runs = notation->GetActionState().m_firstActiveCount;
                instance = ActionInstantiation(notation->GetActionState());
            }
            if (runs == 0) {
                // The user interface learns of an action the first time it runs, under the
                // instance its history is kept in.
                services.SendToUI(
                    std::make_unique<UIActionProgressData>(actionId, instance, 0, "", 0, 0, offer));
                auto start = std::make_unique<UIActionStartActionProgressData>(actionId, instance,
                                                                               "", offer);
                start->issuer = UIText(data.actionIssuerName);
                start->issued = issued;
                start->name = UIText(data.actionUIName);
                start->subActionIds = subIds;
                start->isGroup = groupLeader;
                start->trivial = data.trivial;
                services.SendToUI(std::move(start));
            }
            AddEndUserName(actionHistory.get(), actionId, instance, data.parameters);
        }
        {
            NotationReference notation(location);
            notation.Set()->GetActionState().m_actionFlags &=
                static_cast<std::uint16_t>(~cTakeRetryRequested);
        }

        ActionShellParser::CommandType postType = 0;
        std::uint32_t postDelay = 0;
        bool postHasDelay = false;
        GetRestartTypeAndDelay(data.postActionShutdown, postType, postDelay, postHasDelay);

        RunningActionRequest request;
        request.actionId = runningId;
        request.adviceIndex = runningIndex;
        request.script = data.script;
        request.scriptType = data.contentType;
        request.site = data.site != nullptr ? data.site : site;
        request.originId = data.originId;
        auto parameters = std::make_unique<ActionParameterTable>(std::move(data.parameters));
        currentParameterTable = parameters.get();
        request.parameters = parameters.release();
        request.restartType = postType;
        request.restartHasDelay = postHasDelay;
        request.restartDelay = postDelay;
        request.evaluationContext = GetEvalContext();
        request.downloadConfiguration = data.downloadConfiguration;
        request.downloadList = data.downloadList;
        activeAction = services.StartAction(request);
        started = activeAction != nullptr;
        if (started) {
            busy.SetRunningAction(runningId, 1, 1);
            services.GoNormal();
            services.SaveChangedSites();
            if (consoleUser &&
                (!data.actionUIProgressTitle.empty() || !data.actionUIProgressText.empty())) {
                auto notice = std::make_unique<UIMessageData>();
                notice->messageId = actionId;
                notice->title = UIText(data.actionUIProgressTitle);
                notice->message = UIText(data.actionUIProgressText);
                services.SendToUI(std::move(notice));
                if (item != nullptr)
                    SetCompletionStrings(RelevantActions(), item->index, item->actionId,
                                         data.actionUIProgressTitle, data.actionUIProgressText,
                                         GetZQVNamedTextEncoding());
            } else if (location.HasFlag(MessageFlag::offer) && item != nullptr) {
                SetCompletionStrings(RelevantActions(), item->index, item->actionId,
                                     data.actionUIName, data.actionUIName,
                                     GetZQVNamedTextEncoding());
            }
        }
        writeVerdict(verdict);
        answer = started;
    } catch (const MessageFileError&) {
        std::string line = "ActionManager::TakeAction Problematic file " +
                           UTF8ToStd(location.File().Location().GetDisplayPath());
        if (runningId != actionId) line += " dravin " + std::to_string(runningId);
        RunningActionServices::Current().SiteLogEntry(site, line);
        list.Problematic(location.File(), true);
        return finish(false);
    } catch (...) {
        std::uint8_t status = 0;
        std::uint16_t line = 0;
        std::string text;
        try {
            throw;
        } catch (const DownloadJobFailed&) {
            status = cTakeDownloadJobFailed;
            text = "DownloadJobFailed";
        } catch (const DownloadJobHashMismatch&) {
            status = cTakeHashMismatch;
            text = "DownloadJobHashMismatch";
        } catch (const DownloadConfigurationError&) {
            status = cTakeDownloadConfigurationError;
            text = "DownloadConfigurationError";
        } catch (const PluginInterruptedError&) {
            status = cTakePluginInterrupted;
            text = "PluginInterruptedError";
        } catch (const ActionSyntaxError& error) {
            status = cTakeMalformed;
            line = static_cast<std::uint16_t>(error.LineNumber() < 0 ? 0 : error.LineNumber());
            text = error.what();
        } catch (const class FileIOError& error) {
            // A file the start needs, such as the site's folder that the action runs in, could
            // not be used: the action ends failed, without a reason of its own, and its log
            // names the file and the error.
            text = UTF8ToStd(error.uwhat());
        } catch (const std::exception& other) {
            LogActionMessage(logId, "Unspecified action exception");
            DebugMessage("TakeAction: ", ExceptionText(other));
            currentParameterTable = nullptr;
            throw;
        } catch (...) {
            LogActionMessage(logId, "Unspecified action exception");
            currentParameterTable = nullptr;
            throw;
        }
        activeAction = std::make_unique<ActiveAction>(runningId, runningIndex, line, status);
        LogActionMessage(logId, text);
        currentParameterTable = nullptr;
        throw;
    }
    if (answer) {
        ++createDeleteCount;
        services.ProcessingAction();
    }
    return finish(answer);
}
