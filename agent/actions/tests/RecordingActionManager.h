// A stand-in action manager for tests of the driver: it records each call that the start-up, the
// loop steps, the client reset and the recovery of the interrupted action make, as
// "name:arguments", in order, and can pretend that an action runs. ScopedActionManager installs
// it for its scope and puts the agent's own manager back afterwards.
#pragma once

#include "agent/actions/ActionManager.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <string>
#include <vector>

class RecordingActionManager : public ActionManager {
public:
    bool IsActiveAction() const override { return active; }
    bool GetActionOfInterestIndex(std::uint32_t& index) const override {
        if (!active) return false;
        index = activeIndex;
        return true;
    }
    void SetScanForHighPriorityActions() override { Record("scan-high-priority"); }
    void GatherAfterAction() override { Record("gather-after-action"); }
    void StopActiveAction(bool uninitializing) override {
        Record("stop-active-action:" + Flag(uninitializing));
    }
    void ProcessActionCompletion(bool completed, std::uint64_t id, std::uint32_t index,
                                 Site*) override {
        Record("completion:" + Flag(completed) + ":" + std::to_string(id) + ":" +
               std::to_string(index));
    }
    void UpdateActionState(std::uint32_t index, bool relevant, bool third, bool second, bool fifth,
                           bool sixth) override {
        Record("update-action-state:" + std::to_string(index) + ":" + Flag(relevant) + Flag(third) +
               Flag(second) + Flag(fifth) + Flag(sixth));
    }
    void NotifyDeletionAction(std::uint64_t id, Site&) override {
        Record("notify-deletion:" + std::to_string(id));
    }
    void TriggerDownloadsBlockedByBusy() override { Record("trigger-blocked-downloads"); }
    void RemoveFromDownloadPendingList(std::uint64_t id) override {
        Record("remove-download-pending:" + std::to_string(id));
    }
    void ReceivedDownloadPing(std::uint64_t id) override {
        Record("download-ping:" + std::to_string(id));
    }
    void PurgeNonRelevantPreCacheDownloads() override { Record("purge-precache"); }
    void InitPendingRestart() override { Record("init-pending-restart"); }
    void UpdatePendingLogin() override { Record("update-pending-login"); }
    void SetPendingLogin() override { Record("set-pending-login"); }
    void InitializeActionHistory(const FileLocation& location) override {
        Record("init-action-history:" +
               std::string(reinterpret_cast<const char*>(location.LibPath().begin())));
    }
    void ResetCreateDeleteCount() override { Record("reset-create-delete-count"); }
    void RemoveAdviceIndices(std::uint32_t first, std::uint32_t end) override {
        Record("remove-advice-indices:" + std::to_string(first) + "-" + std::to_string(end));
    }
    void LocationRelevant(const MessageLocation&, bool relevant) override {
        Record("location-relevant:" + Flag(relevant));
    }
    void DoWork(std::uint64_t id, TimeInterval budget, ClientMeasureLogger&, AuthenticationHandler&,
                ClientBusyTracker&) override {
        Record("do-work:" + std::to_string(id) + ":" + std::to_string(budget.Microseconds()));
    }

    // The settings setters, with intervals in microseconds.
    void SetPowerHistorySlidingWindow(TimeInterval window) override {
        Record("power-sliding-window:" + std::to_string(window.Microseconds()));
    }
    void SetPowerHistoryIdleThreshold(TimeInterval threshold) override {
        Record("power-idle-threshold:" + std::to_string(threshold.Microseconds()));
    }
    void SetPowerHistoryMonitorPollPeriod(TimeInterval period) override {
        Record("power-monitor-poll-period:" + std::to_string(period.Microseconds()));
    }
    void SetPowerHistoryForcedCleanupPeriod(TimeInterval period) override {
        Record("power-forced-cleanup-period:" + std::to_string(period.Microseconds()));
    }
    void SetPowerHistoryMaximumNumberOfEvents(std::uint32_t maximum) override {
        Record("power-maximum-events:" + std::to_string(maximum));
    }
    void SetPowerHistoryEnable(bool enable) override { Record("power-enable:" + Flag(enable)); }
    void SetClientUITrayMode(TrayMode mode) override {
        Record("ui-tray-mode:" + std::to_string(static_cast<std::uint32_t>(mode)));
    }
    void SetClientUIBalloonMode(BalloonMode mode) override {
        Record("ui-balloon-mode:" + std::to_string(static_cast<std::uint32_t>(mode)));
    }
    void SetClientUIHasMainDialog(bool has) override { Record("ui-main-dialog:" + Flag(has)); }
    void SetActionRunningTray(bool tray) override { Record("ui-running-tray:" + Flag(tray)); }
    void SetActionRunningTopmost(bool topmost) override {
        Record("ui-running-topmost:" + Flag(topmost));
    }
    void SetCompletionDialogTimeoutSeconds(std::uint32_t seconds) override {
        Record("completion-dialog-timeout:" + std::to_string(seconds));
    }
    void SetSuppressCompletionDialog(bool suppress) override {
        Record("suppress-completion-dialog:" + Flag(suppress));
    }

    // The recorded calls whose name is `name` (the text before the first ':').
    std::vector<std::string> Of(const std::string& name) const {
        std::vector<std::string> out;
        for (const std::string& call : calls)
            if (call.substr(0, call.find(':')) == name) out.push_back(call);
        return out;
    }

    std::vector<std::string> calls;
    bool active = false;
    std::uint32_t activeIndex = 0;

private:
    static std::string Flag(bool value) { return value ? "1" : "0"; }
    void Record(std::string call) { calls.push_back(std::move(call)); }
};

class ScopedActionManager {
public:
    explicit ScopedActionManager(ActionManager& manager) { ActionManager::Install(&manager); }
    ~ScopedActionManager() { ActionManager::Install(nullptr); }
    ScopedActionManager(const ScopedActionManager&) = delete;
    ScopedActionManager& operator=(const ScopedActionManager&) = delete;
};
