// ActionManager: the agent's action manager, reached through ActionManager::The(). It holds the
// master action site, the evaluation context of action commands, the power history and the
// settings that reach the power history and the user-interface processes, the completion-dialog
// settings and the action history, which it opens and purges at start-up; the relevant-action
// list with its scan, gather and block state; the restart command, issue date and group members
// of an action; how a multi-action group moves on as its sub-actions end; and the completion
// message of an action; the running action, which it stops when asked or when its entry leaves the
// advice list.
//
// The operations that later action work fills in are virtual, so that a test can put its own
// manager in place (Install) and see which of them the driver calls. Main thread only.
#pragma once

#include "agent/actions/context/EvaluationContext.h"
#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadManager.h"
#include "agent/actions/relevant/RelevantActionList.h"
#include "agent/actions/script/ActionShellParser.h"
#include "agent/ui/messages/UIModeWords.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>

struct ActionData;
struct InspectorActionData;
class ActionCycleServices;
class ActionHistoryIO;
class ActionState;
class ActionParameterTable;
class ActiveAction;
class AuthenticationHandler;
class ClientBusyTracker;
class ClientMeasureLogger;
class FileLocation;
class MessageLocation;
class NotationReference;
class PowerHistory;
class Site;
class UIActionData;
class UIOfferData;

class ActionManager {
public:
    ActionManager();
    virtual ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // The installed manager; the agent's own, made on the first call, until one is installed.
    static ActionManager& The();
    // Puts `manager` in place of the agent's own (null: back to the agent's own); the caller
    // keeps it alive while it is installed.
    static void Install(ActionManager* manager);

    // The master action site (null: none). The manager does not own it.
    void SetActionSite(Site* site) { actionSite = site; }
    Site* GetActionSite() const { return actionSite; }
    bool IsActionSite(const Site* site) const { return site != nullptr && site == actionSite; }

    // Questions about the running action.
    virtual bool IsActiveAction() const { return activeAction != nullptr; }
    ActiveAction* GetActiveAction() const { return activeAction.get(); }
    // Puts `action` in place as the running action (tests of its completion).
    void SetActiveActionForTesting(std::unique_ptr<ActiveAction> action);
    // Hands the running action over to the caller; none runs afterwards.
    std::unique_ptr<ActiveAction> ReleaseActiveAction();
    // Puts `action` in place as the running action (null: none runs); the one before ends.
    void SetActiveAction(std::unique_ptr<ActiveAction> action);
    // An action runs and it was started from `site`; an action runs from a site of actions.
    virtual bool IsActionOriginSite(const Site* site) const;
    virtual bool AnyActionSiteIsOriginSite() const;
    // Some relevant-action entry is the action, or a group that holds it as a sub-action, and
    // its message is relevant, of an action site and a leaf or group leader
    // (ActionInspectorData.cpp). A stop of the agent ends the walk with false.
    virtual bool ActionOrParentIsActive(std::uint64_t actionId) const;
    // When an action runs: its advice index into `index`, true. Otherwise false and `index` as
    // it was.
    virtual bool GetActionOfInterestIndex(std::uint32_t& index) const;
    // The parameter table of the action being prepared (null: none), which the parameter lookup
    // of the action inspectors reads when no running action has one.
    void SetCurrentParameterTable(ActionParameterTable* table) { currentParameterTable = table; }
    ActionParameterTable* GetCurrentParameterTable() const { return currentParameterTable; }

    // Scan and gather requests.
    // The next walk of the relevant actions starts from the first and takes only high-priority
    // actions.
    virtual void SetScanForHighPriorityActions();
    // A gather brought content that conflicts with the running action: gather again once it
    // has ended.
    virtual void GatherAfterAction() { gatherAfterAction = true; }

    // The running action and its completion.
    // Ends the running action (nothing when none runs): at the agent's shut-down
    // (`shuttingDown`) its state is persisted as ended by the shut-down (reason 233, failed, its
    // exit code) so that the next start completes it; otherwise the persisted running action is
    // cleared and the action log says it was aborted (ActionInspectorData.cpp).
    virtual void StopActiveAction(bool shuttingDown);
    // Records how the running action ended (ActionCompletion.cpp) and releases it; with
    // `clientRestarted`, the action at `actionId` that was running when the agent restarted,
    // from what the options store kept of it. Its state, relevance, report and completion
    // message follow.
    virtual void ProcessActionCompletion(bool clientRestarted, std::uint64_t actionId,
                                         std::uint32_t adviceIndex, Site* site);
    // Records the outcome of the action or sub-action at `adviceIndex`: for a group member the
    // group moves on to its next sub-action (it did not fail, or `advanceAnyway`), or it ends
    // retriable or aborted (228, with its completion message) unless `leaveGroup`; with
    // `setFailedFlag` the message's failed flag follows `failed`; with `resample` the action
    // analyses of the message and of its group are sampled again.
    virtual void UpdateActionState(std::uint32_t adviceIndex, bool failed, bool advanceAnyway,
                                   bool setFailedFlag, bool resample, bool leaveGroup);
    // An action's content message was deleted from `site`: its download job, in the job folder
    // named after the site, is cancelled.
    virtual void NotifyDeletionAction(std::uint64_t messageId, Site& site);

    // Downloads of pending actions, kept in the pending download list: the actions whose
    // question found no free job slot are asked again at once; an action leaves the list; the
    // relay announced the action's downloads, or one download by the CRC of its hash.
    virtual void TriggerDownloadsBlockedByBusy();
    virtual void RemoveFromDownloadPendingList(std::uint64_t actionId);
    virtual void ReceivedDownloadPing(std::uint64_t actionId);
    virtual void ReceivedDownloadCRCPing(std::uint32_t crc);
    // The pending downloads retry at once rather than at their next retry time.
    virtual void NonTimerTriggerPendingDownloads();
    // Whether the relay announced a download some pending action waits for.
    bool HasReceivedDownloadPing() const;
    // Whether a listed action is marked runnable and its state is not failed (the action-state
    // flag 0x0001 clear); a location past the advice list's end counts as failed.
    bool HasRunnableAction() const;
    bool NonTimerTriggered() const { return nonTimerTrigger; }
    // The next download request has taken the trigger.
    void ClearNonTimerTrigger() { nonTimerTrigger = false; }
    // The status of the action's last availability question (ReadyForRequest: none).
    DownloadManager::Status DownloadStatus(std::uint64_t actionId) const;
    // At start-up: the pre-cache folders in "__Download" of the global folder lose every entry,
    // or, with "_ZELClient_Download_PreCacheStageEnabled" on, every entry but those named by the
    // id of a relevant action.
    virtual void PurgeNonRelevantPreCacheDownloads();

    // The start-up's recovery of restarts, logins and the action history.
    // Without a restart still to come, the actions lose their requires-restart flag and the
    // failure of waiting for a restart (220); the restart-pending pair 0x1000 and 0x2000 goes in
    // any case (ActionCompletion.cpp).
    virtual void InitPendingRestart();
    // Writes back the notation of the group leader of the sub-action at `index`.
    void MarkGroupLeaderAsChanged(std::uint32_t index);
    // optional: no login is ever awaited on this platform, so the start-up has nothing to bring
    // up to date.
    virtual void UpdatePendingLogin() {}
    // An action asked for a login before it counts as complete.
    // optional: the action's own requires-login flag is all this platform keeps of it.
    virtual void SetPendingLogin() {}
    // Opens the action history at `location` (its resets logged in the agent log) and purges what
    // was issued before the apparent server date less "_ZELClient_ActionManager_HistoryKeepDays"
    // days. Without a history (it cannot be opened: logged) every history step is skipped.
    virtual void InitializeActionHistory(const FileLocation& location);
    // The same with the server date and the days given.
    void OpenActionHistory(const FileLocation& location, Instant serverDate,
                           std::uint32_t keepDays);
    // The open action history, or null.
    ActionHistoryIO* GetActionHistory() const { return actionHistory.get(); }

    // The restart or shutdown command type that the action's "post-action-shutdown" line asks
    // for (0: none). With `given` 0 the type is returned and nothing is written; otherwise the
    // line's delay goes to `hasDelay` and `delayOut` (the given values when it has none) and 0
    // comes back.
    virtual std::uint32_t IncludedRestartCommand(std::uint32_t given, const ActionData& action,
                                                 std::uint32_t delaySeconds, bool& hasDelay,
                                                 std::uint32_t& delayOut) const;
    // The instant of the action's "action issue date" parameter and `valid` set; without it the
    // zero instant, `valid` as it was.
    virtual Instant GetActionIssueDate(const ActionData& action, bool& valid) const;
    // Of the group leader at `groupIndex`: the number of members, their ids in decimal joined by
    // ",", the first member's included restart command type and, when `issueDate` is given, the
    // first member's issue date found. Members whose headers cannot be read are counted and named
    // but give neither.
    virtual void GetSubActionIds(std::uint32_t groupIndex, std::uint32_t& count, std::string& ids,
                                 std::uint32_t& restartType, Instant* issueDate) const;

    // ---- Action log, group state and messages: defined in agent/actions/manager/ ----
    // Shows the completion message of the action's relevant-action item to console users, or
    // takes it off when the item has no completion title or text; nothing while completion
    // dialogs are suppressed (ActionMessages.cpp).
    virtual void SendCompletionMessage(std::uint64_t actionId);
    // The relevant-action item of a leaf or group leader with that id; null when none is.
    RelevantActionItem* FindRelevantActionInSet(std::uint64_t actionId);
    // Blocks taking actions for cBlockActionInterval from now.
    void StartBlockActionTimer();
    bool ActionsBlocked(Instant now) const { return blockAction && now < blockActionTimer; }
    bool ScanningHighPriority() const { return scanningHighPriority; }
    bool GatherAfterActionRequested() const { return gatherAfterAction; }
    void ClearGatherAfterAction() { gatherAfterAction = false; }
    // Reads the headers of the action part of the message at `index` into `data` (only the first
    // "activate-when" is evaluated); false when the message is no action or cannot be read.
    virtual bool ReadActionHeaders(std::uint32_t index, ActionData& data) const;
    // ---- end of the action log, group state and messages block ----

    // ---- Taking an action: defined in agent/actions/manager/TakingAnAction.cpp ----
    // Decides what happens now to the relevant action at `index`: nothing, an offer or a prompt
    // to the console user, the restart phase (`restartType` 28 or 29) or its start as the
    // running action. True when the cycle is to stop for this pass; `dropItem` is set when the
    // caller is to remove `item` from the relevant-action list. Failures end in the action's
    // state; a failure while starting becomes a running action that has already ended.
    virtual bool TakeAction(std::uint32_t index, bool userAccepted, bool restartRePrompt,
                            bool hasDelay, std::uint32_t delaySeconds,
                            ActionShellParser::CommandType restartType, RelevantActionItem* item,
                            bool& dropItem, bool restartFromCommand, ClientBusyTracker& busy);
    // The action-history records of the action of `item` that a user accepted before it runs:
    // its record (a group's with its members' ids), then its relevance evaluated again and its
    // action analyses sampled. A history that cannot be written, or a relevance that cannot be
    // evaluated now, changes nothing for the action and raises nothing (but running out of
    // memory).
    virtual void CreatePreliminaryActionHistory(RelevantActionItem& item);
    // The instance of an action that its state is in: the run being started, or running, counts
    // in the relevance period it belongs to (first active count, plus 1 while no run of the
    // period has started). The action history keeps a run's state and its users' answers, and
    // the user interface shows its progress, under this number.
    static std::uint16_t ActionInstantiation(const ActionState& state);
    // The restart-only state: the agent only drives the restart or shutdown it asked for.
    void SetRestartOnlyState(bool on);
    bool InRestartOnlyState() const { return restartOnlyState; }
    std::uint64_t RestartActionId() const { return restartActionID; }
    ActionShellParser::CommandType RestartCommandType() const { return restartCmdType; }
    bool RestartForced() const { return restartForce; }
    bool RestartStaged() const { return stagedRestartOnlyState; }
    // ---- end of the taking block ----

    // Pending creations and deletions of actions since the count was last reset.
    virtual std::uint32_t CreateDeleteCount() const { return createDeleteCount; }
    virtual void ResetCreateDeleteCount() { createDeleteCount = 0; }

    // The advice indices [first, end) are being removed; later indices move down by its length.
    // A running action in the range stops (StopActiveAction(false)). The relevant actions in the
    // range leave the list (each user-interface process is told to drop their data); the offer
    // manager withdraws the offers in the range and moves the others.
    virtual void RemoveAdviceIndices(std::uint32_t first, std::uint32_t end);
    // The relevant-action list, which the advice list fills as actions become relevant.
    virtual void AddRelevantAction(MessageLocation& location, std::uint32_t index, bool reset);
    virtual void PurgeActivationConstraintOptimization(std::uint32_t index);
    virtual void ClearRelevantActionList();
    RelevantActionList& RelevantActions() { return relevantActions; }
    // The action is listed, or is a relevant sub-action of a listed group.
    bool IsRelevantAction(std::uint64_t actionId);
    // Writes an action analysis result to the open action history (nothing without one): the
    // count plus one when `activeCount` is 0, else the count as given.
    virtual void UpdatePerActionInstantiationState(std::uint64_t actionId, std::uint16_t count,
                                                   std::uint16_t activeCount, const Instant& time,
                                                   std::uint16_t line, std::string_view results);
    // An action-site message became relevant or not. One that stopped being relevant leaves the
    // pending download list; either way a report becomes pending.
    virtual void LocationRelevant(const MessageLocation& location, bool relevant);

    // One pass of action work for up to `budget`; `actionId` is a finished download's action or
    // one the compliance interface asked about (0: none). In the restart-only state it only
    // drives the restart; while an action runs it advances and completes it; otherwise it takes
    // the users' answers and walks the relevant actions (ActionCycle.cpp).
    virtual void DoWork(std::uint64_t actionId, TimeInterval budget, ClientMeasureLogger& logger,
                        AuthenticationHandler& handler, ClientBusyTracker& busy);
    // Before a report is built: a walk from the start of the list (nothing in the restart-only
    // state); the walk's position is kept.
    virtual void PrepareForReport(ClientMeasureLogger& logger, AuthenticationHandler& handler,
                                  ClientBusyTracker& busy);

    // The context in which action commands reach the agent, owned by the manager; the start-up
    // installs it once (null until then).
    void SetEvalContext(std::unique_ptr<EvaluationContext> context) {
        evalContext = std::move(context);
    }
    EvaluationContext* GetEvalContext() const { return evalContext.get(); }

    // Settings that reach the manager at start-up and when a client setting changes.
    void SetPowerHistory(PowerHistory& history) { powerHistory = &history; }
    // Before the power history ends while the manager lives on.
    void ForgetPowerHistory() { powerHistory = nullptr; }
    PowerHistory* GetPowerHistory() const { return powerHistory; }
    virtual void SetCompletionDialogTimeoutSeconds(std::uint32_t seconds) {
        completionDialogTimeoutSeconds = seconds;
    }
    std::uint32_t GetCompletionDialogTimeoutSeconds() const {
        return completionDialogTimeoutSeconds;
    }
    virtual void SetSuppressCompletionDialog(bool suppress) { suppressCompletionDialog = suppress; }
    bool GetSuppressCompletionDialog() const { return suppressCompletionDialog; }
    // The FIPS mode the agent started with: when the desired mode moves away from it, the agent
    // restarts after the running action.
    void SetDesiredFipsModeAtStart(bool mode) { desiredFipsModeAtStart = mode; }

    // The power history's settings, handed on to the power history unchanged (nothing while the
    // manager has none); the idle threshold and the enablement also go to every user-interface
    // process.
    virtual void SetPowerHistorySlidingWindow(TimeInterval window);
    virtual void SetPowerHistoryIdleThreshold(TimeInterval threshold);
    virtual void SetPowerHistoryMonitorPollPeriod(TimeInterval period);
    virtual void SetPowerHistoryForcedCleanupPeriod(TimeInterval period);
    virtual void SetPowerHistoryMaximumNumberOfEvents(std::uint32_t maximum);
    virtual void SetPowerHistoryEnable(bool enable);

    // The user interface's settings, sent to every user-interface process. A main dialog, or a
    // self-service application ("_ZELClient_ActionManager_SelfServiceApp" not empty), lets offers
    // be shown.
    virtual void SetClientUITrayMode(TrayMode mode);
    virtual void SetClientUIBalloonMode(BalloonMode mode);
    virtual void SetClientUIHasMainDialog(bool hasMainDialog);
    virtual void SetActionRunningTray(bool tray);
    virtual void SetActionRunningTopmost(bool topmost);

    // Whether offers may be shown to users (true until the main-dialog setting says otherwise).
    void SetCanDisplayOffers(bool can) { canDisplayOffers = can; }
    bool CanDisplayOffers() const { return canDisplayOffers; }

    // ---- Downloads, action files and inspector data: defined in agent/actions/manager/ ----
    // Puts the action in the download-pending list (ActionDownloads.cpp) unless it is there:
    // it waits `retry` before it asks again, unless the relay's pings let it through first.
    virtual void AddToDownloadPendingList(std::uint64_t actionId, const TimeInterval& retry,
                                          const std::list<RelevantDownloadItem>& items,
                                          DownloadManager::Status status);
    // The action data that inspectors read (ActionInspectorData.cpp): the running action, the
    // action being evaluated, any action by id. False when there is none.
    virtual bool GetActiveActionData(InspectorActionData* data);
    virtual bool GetCurrentActionData(InspectorActionData* data);
    virtual bool GetActionDataById(std::uint64_t id, InspectorActionData* data, void (*progress)());
    // The advice index of sub-action number `n` (from 0) of the group led by `groupIndex`; the
    // advice-list count when there is none. Entries outside the leader's byte range end the walk.
    std::uint32_t FindSubActionAdviceListIndex(std::uint32_t groupIndex, std::uint16_t n);
    // Fills `data` from the action's notation at advice index `index`.
    void CopyInspectorActionData(InspectorActionData& data, NotationReference& notation,
                                 std::uint32_t index);
    // ---- end of agent/actions/manager/ block ----

private:
    void DriveRestart(ClientMeasureLogger& logger, AuthenticationHandler& handler,
                      ClientBusyTracker& busy);
    void AdvanceRunningAction(TimeInterval budget, ClientBusyTracker& busy);
    // After an action: the agent restarts when the FIPS mode it wants moved away from the one it
    // started with, or when the masthead's transcoding settings changed.
    void RestartForChangedSettings(ActionCycleServices& services);
    void ReadUserAnswers();
    void HandleOfferAnswer(const UIOfferData& answer);
    void HandleActionAnswer(const UIActionData& answer);
    void WalkRelevantActions(std::uint64_t priorityId, TimeInterval budget,
                             ClientBusyTracker& busy);
    // Finds the relevant action `id`, clears its awaiting-user mark (with `clearWaiting`, while
    // its message is relevant) and sets its user-accepted mark; without a listed item a restart
    // answer (`commandType` not 0) still finds the message by id. Null when nothing is found.
    MessageLocation* FindActionAndAdjustRelevantActionItem(std::uint64_t id, bool clearWaiting,
                                                           bool accepted, std::uint32_t commandType,
                                                           std::uint32_t& index,
                                                           RelevantActionItem*& item);
    // The part of a prompt answer that changes the action's state (`index` its advice entry):
    // true when the user approved an ordinary action, which then has its preliminary history.
    bool AcceptActionAnswer(const UIActionData& answer, bool restartAnswer,
                            MessageLocation& location, std::uint32_t index);
    void RemoveFromRelevantActionList(RelevantActionList::Items::iterator at);

    RelevantActionList relevantActions;
    Site* actionSite = nullptr;
    std::unique_ptr<ActionHistoryIO> actionHistory;
    PowerHistory* powerHistory = nullptr;
    std::unique_ptr<EvaluationContext> evalContext;
    bool suppressCompletionDialog = false;
    std::uint32_t completionDialogTimeoutSeconds = 0;
    bool canDisplayOffers = true;
    bool scanningHighPriority = true;
    bool gatherAfterAction = false;
    bool blockAction = false;
    Instant blockActionTimer;
    std::uint32_t createDeleteCount = 0;
    bool nonTimerTrigger = false;

    std::unique_ptr<ActiveAction> activeAction;
    bool restartOnlyState = false;
    bool stagedRestartOnlyState = false;
    std::uint64_t restartActionID = 0;
    ActionShellParser::CommandType restartCmdType = 0;
    bool restartForce = false;
    Instant lastRestartAttempt;
    std::uint32_t adviceListIndex = 0;
    bool unixUseDelay = false;
    std::uint32_t unixSecondsDelay = 0;
    bool firstRestartOnlyPass = true;
    std::uint32_t forcedAttemptCount = 0;
    bool desiredFipsModeAtStart = false;
    // While an action is taken: its parameter table, which the running action then owns.
    ActionParameterTable* currentParameterTable = nullptr;
};

// Plugs ActionManager::The() into the advice list's seam (ActionManagerServices): relevant
// messages, removed indices and the action of interest reach whichever manager is installed at
// the time of the call. The start-up calls it once before content is loaded.
void InstallActionManagerServices();
