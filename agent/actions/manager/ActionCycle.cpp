// The action manager's pass of the service loop: the restart-only state that drives the restart
// or shutdown an action asked for, the running action and its completion, the users' answers
// from the user-interface manager, the temporary block of actions and the walk over the
// relevant actions that hands each one that may be taken to TakeAction.
#include "agent/actions/manager/ActionCycle.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/manager/ActionInspectorData.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/manager/ActionMessages.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/actions/restarts/PendingRestarts.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/control/ClientBusyTracker.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/log/EMsg.h"
#include "agent/eval/history/ActionHistoryIO.h"
#include "agent/reports/ReportManager.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/notation/MessageFlags.h"
#include "agent/sites/notation/Notation.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIMain.h"
#include "agent/ui/channel/IOChannelStatus.h"

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

namespace {

ActionCycleServices*& InstalledCycleServices() {
    static ActionCycleServices* services = nullptr;
    return services;
}

constexpr std::uint32_t cCycleRestartCommand = 28;
constexpr std::uint32_t cCycleShutdownCommand = 29;

// Action-state flags and codes the cycle writes.
constexpr std::uint16_t cCycleOfferAccepted = 0x0100;
constexpr std::uint16_t cCycleUserAccepted = 0x0200;
constexpr std::uint16_t cCycleAnswered = 0x0400;
constexpr std::uint16_t cCycleDone = 0x0800;
constexpr std::uint16_t cCycleRestartPending = 0x1000;
constexpr std::uint16_t cCycleRestart = 0x2000;
constexpr std::uint16_t cCycleRetryRequested = 0x8000;
constexpr std::uint8_t cCycleCancelledByUser = 219;
constexpr std::uint8_t cCycleWaitingForRestart = 220;
constexpr std::uint8_t cCycleRestartDeclined = 221;

// The debug-log detail from which the walk names each action it skips for a child user
// interface.
constexpr std::uint32_t cChildUISkipDetail = 10000;

// A restart attempt is due again this long after the last one.
const TimeInterval cRestartRetryInterval = TimeInterval::Second() * 90;

bool Failed(const ActionState& state) {
    return (state.m_actionFlags & ActionState::constrained) != 0;
}

void SetFailed(ActionState& state, std::uint8_t code) {
    state.m_actionFlags |= ActionState::constrained;
    state.m_statusCode = code;
}

// The walk does not evaluate an action that failed with one of these again.
bool FinalForTheWalk(std::uint8_t code) {
    switch (code) {
    case 219:
    case 223:
    case 225:
    case 204:
    case 205:
    case 222:
    case 226:
    case 213:
    case 215:
    case 228:
    case 201:
        return true;
    default:
        return false;
    }
}

// The restart waits for the users' answer or the shutdown program: 220 or the restart flag.
bool WaitsForRestart(const ActionState& state) {
    return (state.m_actionFlags & cCycleRestartPending) != 0 ||
           (Failed(state) && state.m_statusCode == cCycleWaitingForRestart);
}

bool AttemptDue(Instant last, Instant now) {
    return last == Instant() || last > now || now - last > cRestartRetryInterval;
}

// The advice index of the leaf or group leader with `id` on an action site; false when none.
bool FindActionEntry(ContentAdviceList& list, std::uint64_t id, std::uint32_t& index) {
    const std::uint32_t count = list.Count();
    for (std::uint32_t i = 0; i < count; ++i) {
        MessageLocation& entry = list[i];
        if (entry.DravinID() != id || !entry.File().Owner().IsActionSite()) continue;
        if (!list.IsLeafOrGroupLeader(entry, i)) continue;
        index = i;
        return true;
    }
    return false;
}

// Keeps what the user answered in the action history, when there is one. The history is a
// record for the users: a failure to write it changes nothing for the action.
void RecordUserResponse(ActionHistoryIO* history, std::uint64_t actionId, const ActionState& state,
                        ActionUserResponse::Value response, const std::string& comment) {
    if (history == nullptr) return;
    try {
        history->UpdatePerActionInstantiationUserResponse(
            actionId, ActionManager::ActionInstantiation(state), response, comment);
    } catch (const std::exception& failure) {
        DebugMessage("Unable to record the user response", failure.what());
    }
}

IOChannelStatus StatusOf(const UIUserLoginData& login) {
    IOChannelStatus status;
    status.code = static_cast<IOChannelStatusCode>(login.code);
    status.error = login.error;
    status.tries = login.tries;
    status.failedBeforeLaunch = login.failedBeforeLaunch != 0;
    return status;
}

} // namespace

ActionCycleServices& ActionCycleServices::Current() {
    ActionCycleServices* services = InstalledCycleServices();
    if (services == nullptr) throw std::logic_error("no action cycle services installed");
    return *services;
}

void ActionCycleServices::Install(ActionCycleServices* services) {
    InstalledCycleServices() = services;
}

bool ActionCycleServices::IsInstalled() {
    return InstalledCycleServices() != nullptr;
}

ShutdownRequest MakeShutdownRequest(bool shutdown, bool useDelay, std::uint32_t delaySeconds,
                                    const std::string& text) {
    ShutdownRequest request;
    request.restart = !shutdown;
    request.delaySeconds = useDelay && delaySeconds > 60 ? delaySeconds : 60;
    request.text = text;
    request.commandLine = "/usr/sbin/shutdown -y -g" + std::to_string(request.delaySeconds) + " " +
                          (shutdown ? "-i 5 " : "-i 6 ") + "\"" + text + "\"";
    return request;
}

void ActionManager::DoWork(std::uint64_t priorityId, TimeInterval budget,
                           ClientMeasureLogger& logger, AuthenticationHandler& handler,
                           ClientBusyTracker& busy) {
    if (blockAction) busy.SetActionBusy(true);
    UpdatePendingLogin();
    if (restartOnlyState) {
        DriveRestart(logger, handler, busy);
        return;
    }
    if (activeAction) {
        AdvanceRunningAction(budget, busy);
        return;
    }
    ReadUserAnswers();
    if (blockAction) {
        if (blockActionTimer > ActionCycleServices::Current().Now()) return;
        blockAction = false;
        busy.SetActionBusy(false);
    }
    WalkRelevantActions(priorityId, budget, busy);
}

void ActionManager::PrepareForReport(ClientMeasureLogger& logger, AuthenticationHandler& handler,
                                     ClientBusyTracker& busy) {
    if (restartOnlyState) return;
    auto& position = relevantActions.Position();
    auto& saved = relevantActions.SavedPosition();
    const auto savedIndex = adviceListIndex;
    saved = position;
    position = relevantActions.Begin();
    DoWork(0, TimeInterval::Second(), logger, handler, busy);
    if (activeAction) DoWork(0, TimeInterval::Millisecond(), logger, handler, busy);
    adviceListIndex = savedIndex;
    position = saved;
}

void ActionManager::DriveRestart(ClientMeasureLogger& logger, AuthenticationHandler& handler,
                                 ClientBusyTracker& busy) {
    ActionCycleServices& services = ActionCycleServices::Current();
    const auto leave = [&] {
        SetRestartOnlyState(false);
        busy.SetActionBusy(false);
    };
    if (!IsAnyRestartPending()) {
        Log::MakeEntry("Exiting restart only state; no restart pending");
        SetRestartOnlyState(false);
        return;
    }
    if (restartCmdType != cCycleRestartCommand && restartCmdType != cCycleShutdownCommand) {
        std::string line =
            "Exiting restart only state; invalid command: " + std::to_string(restartCmdType);
        if (restartActionID != 0) line += " from ActionID " + std::to_string(restartActionID);
        Log::MakeEntry(line);
        leave();
        return;
    }
    ContentAdviceList& list = ManagerAdviceList();
    if (restartActionID != 0) {
        bool valid = false;
        const std::uint32_t count = list.Count();
        for (std::uint32_t i = 0; i < count; ++i) {
            MessageLocation& entry = list[i];
            if (!entry.File().Owner().IsActionSite() || entry.DravinID() != restartActionID ||
                !list.IsLeafOrGroupLeader(entry, i))
                continue;
            valid = entry.HasFlag(MessageFlag::beenRelevant) &&
                    entry.HasFlag(MessageFlag::beenTargeted);
        }
        if (!valid) {
            Log::MakeEntry("Exiting restart only state; invalid ActionID: " +
                           std::to_string(restartActionID));
            leave();
            return;
        }
    }
    busy.SetActionBusy(true);
    if (firstRestartOnlyPass) {
        firstRestartOnlyPass = false;
        services.ClearUIRestartCommand();
        if (restartCmdType == cCycleShutdownCommand || !services.SkipFinalRestartReport())
            services.SendReportNow(logger, handler, busy);
    }
    const Instant now = services.Now();
    const bool due = AttemptDue(lastRestartAttempt, now);
    if (services.ConsoleUserPresent() && !restartForce && lastRestartAttempt != Instant() && due) {
        SetRestartOnlyState(false);
        std::uint32_t index = 0;
        if (!FindActionEntry(list, restartActionID, index)) return;
        bool drop = false;
        TakeAction(index, false, true, false, 0, restartCmdType, nullptr, drop, false, busy);
        return;
    }
    if (!due) return;
    if (forcedAttemptCount >= services.RestartTimeoutMinutes()) {
        forcedAttemptCount = 0;
        firstRestartOnlyPass = true;
        SetRestartOnlyState(false);
        lastRestartAttempt = Instant();
        return;
    }
    services.SetRestartAttempted();
    lastRestartAttempt = now;
    services.SaveChangedSites();
    if (restartForce) ++forcedAttemptCount;
    std::string text =
        restartCmdType == cCycleShutdownCommand ? "Tarnel Shutdown" : "Tarnel Restart";
    if (restartForce) text += " (Force count:" + std::to_string(forcedAttemptCount) + ")";
    if (restartActionID != 0) text += " from ActionID " + std::to_string(restartActionID);
    Log::MakeEntry(text);
    const ShutdownRequest request = MakeShutdownRequest(restartCmdType == cCycleShutdownCommand,
                                                        unixUseDelay, unixSecondsDelay, text);
    DebugMessage("Attempting shutdown/restart", request.commandLine);
    services.RunShutdown(request);
    unixUseDelay = false;
    unixSecondsDelay = 0;
}

void ActionManager::AdvanceRunningAction(TimeInterval budget, ClientBusyTracker& busy) {
    activeAction->DoWork(budget);
    if (!activeAction->completed && !activeAction->ActionIsComplete()) return;
    ActionCycleServices& services = ActionCycleServices::Current();
    const ActiveAction& ended = *activeAction;
    const std::uint64_t id = ended.actionId;
    const std::uint32_t index = ended.adviceIndex;
    ActionDebugMessage(id, "DoWork: Action completed.");
    unixUseDelay = ended.restartHasDelay;
    unixSecondsDelay = static_cast<std::uint32_t>(ended.restartDelay);
    const ActionShellParser::CommandType restartType = ended.restartType;
    const bool skipRestart = ended.skipRestart;
    Site* const site = ended.GetActionSite();
    busy.SetRunningAction(0, 0, 0);
    // The completion reads the running action's outcome and releases it.
    ProcessActionCompletion(false, id, index, site);
    activeAction.reset();

    ContentAdviceList& list = ManagerAdviceList();
    if ((restartType == cCycleRestartCommand || restartType == cCycleShutdownCommand) &&
        !skipRestart && index < list.Count()) {
        std::uint32_t holder = index;
        if (list[index].HasFlag(MessageFlag::multiActionGroup)) {
            try {
                holder = list.GetMultiActionGroupLeaderIndex(index);
            } catch (const NoGroupLeader&) {
            }
        }
        {
            NotationReference notation(list[holder]);
            ActionState& state = notation.Set()->GetActionState();
            state.m_actionFlags |= cCycleRestartPending;
            if (restartType == cCycleRestartCommand)
                state.m_actionFlags |= cCycleRestart;
            else
                state.m_actionFlags &= static_cast<std::uint16_t>(~cCycleRestart);
            state.m_runAtTime = Instant();
        }
        SetGlobalRestartPending();
        bool drop = false;
        TakeAction(index, false, false, unixUseDelay, unixSecondsDelay, restartType, nullptr, drop,
                   true, busy);
    }
    services.ActionCompleted();
    RestartForChangedSettings(services);
}

void ActionManager::RestartForChangedSettings(ActionCycleServices& services) {
    // The crypto library keeps the FIPS mode it was loaded with: a new one needs a new process.
    if (!services.InDesiredFipsMode() && services.DesiredFipsMode() != desiredFipsModeAtStart) {
        if (!services.RestartAgent()) services.StopForFipsFailure();
    }
    if (services.TranscodeRestartNeeded()) {
        services.ClearTranscodeRestartNeeded();
        if (!services.RestartAgent())
            Log::MakeEntry("Unable to restart to accept new masthead transcoder settings - "
                           "continuing with existing settings");
    }
}

MessageLocation* ActionManager::FindActionAndAdjustRelevantActionItem(
    std::uint64_t id, bool clearWaiting, bool accepted, std::uint32_t commandType,
    std::uint32_t& index, RelevantActionItem*& item) {
    ContentAdviceList& list = ManagerAdviceList();
    item = FindRelevantActionInSet(id);
    if (item != nullptr) {
        MessageLocation& location = list[item->index];
        if (clearWaiting && location.HasFlag(MessageFlag::relevant)) item->checked = false;
        item->runnable = accepted;
        index = item->index;
        return &location;
    }
    if (commandType == 0 || !FindActionEntry(list, id, index)) return nullptr;
    return &list[index];
}

void ActionManager::HandleOfferAnswer(const UIOfferData& answer) {
    RelevantActionItem* item = FindRelevantActionInSet(answer.offerId);
    if (item == nullptr) return;
    ContentAdviceList& list = ManagerAdviceList();
    MessageLocation& location = list[item->index];
    // Only an offer can be accepted as one.
    if (!location.HasFlag(MessageFlag::offer)) return;
    item->checked = false;
    item->userInitiated = answer.taken;
    if (answer.taken) {
        DebugMessage("Offer accepted by user");
        {
            NotationReference notation(location);
            ActionState& state = notation.Set()->GetActionState();
            state.m_actionFlags |= cCycleOfferAccepted;
            if (!location.HasFlag(MessageFlag::beenAccepted)) location.SetBeenAccepted();
            if (Failed(state)) {
                state.m_actionFlags &= static_cast<std::uint16_t>(~ActionState::constrained);
                state.m_statusCode = 0;
            }
            state.m_actionFlags |= cCycleAnswered;
            RecordUserResponse(actionHistory.get(), answer.offerId, state,
                               ActionUserResponse::Accepted, answer.userName);
        }
        ActionCycleServices::Current().OfferAccepted(location, item->index);
    }
    MarkActionAnalysisForEvaluation(item->index, answer.offerId);
    // Last: taking the relevance again may take the item off the list.
    if (answer.taken) CreatePreliminaryActionHistory(*item);
    ActionCycleServices::Current().SaveChangedSites();
}

void ActionManager::HandleActionAnswer(const UIActionData& answer) {
    const bool restartAnswer = answer.postActionCommand == cCycleRestartCommand ||
                               answer.postActionCommand == cCycleShutdownCommand;
    const std::uint32_t commandType = restartAnswer ? answer.postActionCommand : 0;
    RelevantActionItem* item = FindRelevantActionInSet(answer.actionId);
    // A prompt answer counts only for an action that awaits the user.
    if (!restartAnswer && (item == nullptr || !item->checked)) return;
    std::uint32_t index = 0;
    MessageLocation* location = FindActionAndAdjustRelevantActionItem(
        answer.actionId, true, answer.firstOutcome, commandType, index, item);
    if (location == nullptr) return;
    if (AcceptActionAnswer(answer, restartAnswer, *location, index) && item != nullptr)
        CreatePreliminaryActionHistory(*item);
}

bool ActionManager::AcceptActionAnswer(const UIActionData& answer, bool restartAnswer,
                                       MessageLocation& found, std::uint32_t index) {
    MessageLocation* const location = &found;
    NotationReference notation(*location);
    ActionState& state = notation.Set()->GetActionState();
    // A restart answer counts only while its action waits for the restart.
    if (restartAnswer && !WaitsForRestart(state)) return false;
    const bool cancelled = answer.answer;
    state.m_actionFlags |= cCycleAnswered;
    if (cancelled) {
        ReportManager::The().SetReportPending();
        DebugMessage("Action cancelled by user");
        if (!restartAnswer) {
            if (location->HasFlag(MessageFlag::offer))
                state.m_actionFlags &= static_cast<std::uint16_t>(~cCycleOfferAccepted);
            SetFailed(state, cCycleCancelledByUser);
            RecordUserResponse(actionHistory.get(), answer.actionId, state,
                               ActionUserResponse::Cancelled, answer.userName);
        } else {
            SetFailed(state, cCycleRestartDeclined);
            state.m_actionFlags &=
                static_cast<std::uint16_t>(~(cCycleRestartPending | cCycleRestart));
        }
        MarkActionAnalysisForEvaluation(index, answer.actionId);
        return false;
    }
    if (restartAnswer) {
        if (stagedRestartOnlyState && restartCmdType == cCycleRestartCommand) return false;
        restartActionID = answer.actionId;
        restartCmdType = answer.postActionCommand;
        restartForce = answer.run;
        lastRestartAttempt = Instant();
        stagedRestartOnlyState = true;
        return false;
    }
    DebugMessage("Action OK with user");
    state.m_actionFlags |= cCycleUserAccepted;
    if (!answer.userName.empty() || !answer.firstOutcome)
        RecordUserResponse(actionHistory.get(), answer.actionId, state,
                           ActionUserResponse::Accepted, answer.userName);
    return true;
}

void ActionManager::ReadUserAnswers() {
    ActionCycleServices& services = ActionCycleServices::Current();
    UIDataList items;
    ReadFromIOMan(items);
    // Of the pages asked for in one go, the last one is made once the answers are handled.
    std::optional<UILoadRequestData> page;
    for (auto& item : items) {
        switch (item->Type()) {
        case UIOfferData::messageType:
            HandleOfferAnswer(static_cast<const UIOfferData&>(*item));
            break;
        case UIActionData::messageType:
            HandleActionAnswer(static_cast<const UIActionData&>(*item));
            break;
        case UISetRunAtTimeData::messageType: {
            const auto& runAt = static_cast<const UISetRunAtTimeData&>(*item);
            std::uint32_t index = 0;
            if (FindActionEntry(ManagerAdviceList(), runAt.actionId, index)) {
                NotationReference notation(ManagerAdviceList()[index]);
                notation.Set()->GetActionState().m_runAtTime = Instant(runAt.runAt);
            }
            break;
        }
        case UILoadRequestData::messageType:
            page = static_cast<const UILoadRequestData&>(*item);
            break;
        case UIUserLogoutData::messageType:
            StartBlockActionTimer();
            break;
        case UIUserLoginData::messageType: {
            const auto& login = static_cast<const UIUserLoginData&>(*item);
            LoginMessage(StatusOf(login), login.userName, true);
            break;
        }
        case UISessionErrorData::messageType: {
            const auto& ended = static_cast<const UISessionErrorData&>(*item);
            LoginMessage(StatusOf(ended), ended.userName, false);
            break;
        }
        case UIErrorMessageData::messageType: {
            const auto& error = static_cast<const UIErrorMessageData&>(*item);
            if (error.code == 1) Log::MakeEntry("UI FontError -- " + error.text);
            if (error.code == 2) Log::MakeEntry("TranscodeError -- " + error.text);
            break;
        }
        case UIChangeActionConstraintData::messageType: {
            const auto& change = static_cast<const UIChangeActionConstraintData&>(*item);
            if (change.postActionCommand != 0) break;
            std::uint32_t index = 0;
            RelevantActionItem* listed = nullptr;
            MessageLocation* location = FindActionAndAdjustRelevantActionItem(
                change.actionId, false, false, 0, index, listed);
            if (location == nullptr) break;
            NotationReference notation(*location);
            ActionState& state = notation.Set()->GetActionState();
            SetFailed(state, change.constraint);
            state.m_actionFlags |= cCycleAnswered;
            ReportManager::The().SetReportPending();
            break;
        }
        case UIActionRetryData::messageType: {
            if (!OfferManagerServices::Current().VUPV3()) break;
            const auto& retry = static_cast<const UIActionRetryData&>(*item);
            RelevantActionItem* listed = FindRelevantActionInSet(retry.actionId);
            if (listed == nullptr) break;
            NotationReference notation(ManagerAdviceList()[listed->index]);
            ActionState& state = notation.Set()->GetActionState();
            if (!Failed(state) || state.m_statusCode != 6) break;
            listed->checked = false;
            listed->userInitiated = true;
            state.m_actionFlags |= cCycleRetryRequested;
            break;
        }
        default:
            if (!services.HandOnUIItem(*item)) DebugMessage("Unexpected UI message");
            break;
        }
    }
    if (!page || page->href.empty()) return;
    // A page the user interface cannot have (a missing file, a broken instruction) costs the
    // user that page, not the rest of the agent's pass.
    try {
        services.MakePageAvailable(page->href, page->tabId, page->ordinal);
    } catch (const std::exception& failure) {
        DebugMessage("Unable to make page available: " + page->href, failure.what());
    }
}

void ActionManager::RemoveFromRelevantActionList(RelevantActionList::Items::iterator at) {
    auto& saved = relevantActions.SavedPosition();
    auto next = std::next(at);
    if (saved == at) saved = next;
    if (relevantActions.Position() == at) relevantActions.Position() = next;
    relevantActions.Erase(at);
}

void ActionManager::WalkRelevantActions(std::uint64_t priorityId, TimeInterval budget,
                                        ClientBusyTracker& busy) {
    ActionCycleServices& services = ActionCycleServices::Current();
    ContentAdviceList& list = ManagerAdviceList();
    const auto start = std::chrono::steady_clock::now();
    if (!services.AccelerateForUI()) services.ResetSkipForChildUI();
    auto& position = relevantActions.Position();
    // At the list's end the walk starts again from the beginning.
    if (priorityId != 0 || position == relevantActions.End()) position = relevantActions.Begin();
    const auto clearMark = [](MessageLocation& location) {
        location.SetDisplayState(location.DisplayState() &
                                 static_cast<std::uint8_t>(~MessageLocation::relevantActionMark));
    };
    while (position != relevantActions.End() && !services.StopRequested()) {
        const auto current = position;
        adviceListIndex = current->index;
        ++position;
        if (adviceListIndex >= list.Count()) {
            RemoveFromRelevantActionList(current);
            continue;
        }
        MessageLocation& location = list[adviceListIndex];
        if (!location.HasFlag(MessageFlag::complete) || !location.File().Owner().IsActionSite()) {
            clearMark(location);
            RemoveFromRelevantActionList(current);
            continue;
        }
        const bool leader = list.IsMultiActionGroupLeader(adviceListIndex);
        if (!location.HasFlag(MessageFlag::leaf) && !leader) {
            RemoveFromRelevantActionList(current);
            continue;
        }
        NotationReference notation(location);
        const ActionState state = notation->GetActionState();
        const bool restartPending = (state.m_actionFlags & cCycleRestartPending) != 0;
        if (!location.HasFlag(MessageFlag::relevant) && !restartPending) {
            if (location.HasFlag(MessageFlag::offer))
                WriteToIOMan(std::make_unique<UIRemoveOfferData>(current->actionId, false));
            if (state.m_activeCount == 0)
                WriteToIOMan(std::make_unique<UIRemoveActionData>(current->actionId));
            clearMark(location);
            RemoveFromRelevantActionList(current);
            continue;
        }
        if ((state.m_actionFlags & cCycleDone) != 0 && !restartPending) {
            RemoveFromRelevantActionList(current);
            continue;
        }
        if (current->checked) continue;
        const bool groupOnly = leader && !location.HasFlag(MessageFlag::leaf);
        if (stagedRestartOnlyState && groupOnly && Failed(state) &&
            state.m_statusCode == cCycleWaitingForRestart)
            continue;
        if (!location.HasFlag(MessageFlag::beenReceived)) continue;
        bool priorityFound = false;
        if (priorityId == 0) {
            if (scanningHighPriority && !location.HasFlag(MessageFlag::urgent)) goto next;
        } else {
            if (location.DravinID() != priorityId) goto next;
            priorityFound = true;
            position = relevantActions.Begin();
        }
        {
            const bool rememberedAccepted = current->runnable;
            current->runnable = false;
            if (location.HasFlag(MessageFlag::leaf) &&
                (state.m_actionFlags & ActionState::contentKindMask) != 0 &&
                (state.m_actionFlags & ActionState::actionKind) == 0) {
                RemoveFromRelevantActionList(current);
                goto next;
            }
            bool evaluate = (state.m_actionFlags & (0x08 | 0x40)) == 0;
            if (evaluate && Failed(state)) {
                const bool withdrawnOffer = location.HasFlag(MessageFlag::offer) &&
                                            state.m_statusCode == cCycleCancelledByUser &&
                                            (state.m_actionFlags & cCycleOfferAccepted) == 0;
                if (!withdrawnOffer &&
                    (FinalForTheWalk(state.m_statusCode) ||
                     (state.m_statusCode == 236 && !services.RetryHashMismatch())))
                    evaluate = false;
            }
            if (evaluate && current->awaitingRegistration) evaluate = false;
            if (evaluate && current->constraint.ConstraintNotChanged(notation, adviceListIndex,
                                                                     current->downloads,
                                                                     services.Constraints()))
                evaluate = false;
            // A child user interface that drives the agent hard may have actions skipped, but
            // never one the user asked for nor an offer still to be accepted.
            if (evaluate && services.AccelerateForUI() && !current->userInitiated &&
                !(location.HasFlag(MessageFlag::offer) &&
                  (state.m_actionFlags & cCycleOfferAccepted) == 0) &&
                services.SkipForChildUI()) {
                evaluate = false;
                if (EMsg::GetLogDetail() >= cChildUISkipDetail)
                    EMsgLog::Log("Skipping action " + std::to_string(location.DravinID()) +
                                     " for child UI acceleration.",
                                 cChildUISkipDetail);
            }
            if (evaluate) {
                const bool accepted =
                    (state.m_actionFlags & cCycleUserAccepted) != 0 || rememberedAccepted;
                ActionShellParser::CommandType type = 0;
                if (restartPending)
                    type = (state.m_actionFlags & cCycleRestart) != 0 ? cCycleRestartCommand
                                                                      : cCycleShutdownCommand;
                bool drop = false;
                try {
                    if (TakeAction(adviceListIndex, restartPending ? false : accepted, false, false,
                                   0, type, &*current, drop, false, busy))
                        return;
                } catch (...) {
                    // TakeAction has ended the action as it could; this pass ends here.
                    return;
                }
                if (drop) {
                    clearMark(location);
                    RemoveFromRelevantActionList(current);
                }
            }
        }
    next:
        if (priorityFound) return;
        if (priorityId == 0 && std::chrono::steady_clock::now() - start >
                                   std::chrono::microseconds(budget.Microseconds()))
            return;
    }
    position = relevantActions.Begin();
    scanningHighPriority = false;
    if (!stagedRestartOnlyState) return;
    for (const RelevantActionItem& item : relevantActions.Entries()) {
        if (services.StopRequested()) break;
        if (item.index >= list.Count()) continue;
        NotationReference notation(list[item.index]);
        const ActionState& state = notation->GetActionState();
        if ((state.m_actionFlags & cCycleUserAccepted) != 0 && !Failed(state)) return;
    }
    ReportManager::The().ForceReport();
    SetRestartOnlyState(true);
    if (!IsAnyRestartPending()) SetGlobalRestartPending();
    stagedRestartOnlyState = false;
}
