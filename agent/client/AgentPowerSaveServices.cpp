// Power save's services over the agent's managers: the power-save settings the options manager
// keeps, the platform's power state, the idle tests of the user-interface, evaluation, compliance,
// action, report, download and relay-selection managers, the evaluation-cycle stopwatch, the
// process table, the fast-query worker and the compliance manager it pauses, the user-interface
// channel's power-save items and deep-sleep event, the thread killer, the command poll and the
// agent log.
#include "agent/client/AgentServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/control/PowerSaveServices.h"
#include "agent/control/ThreadKiller.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/polling/CommandPollingManager.h"
#include "agent/eval/context/TarnelContext.h"
#include "agent/eval/fastquery/FastEvaluationManager.h"
#include "agent/main/ProcessTable.h"
#include "agent/registration/RelaySelector.h"
#include "agent/reports/ReportManager.h"
#include "agent/settings/process/UnixEvent.h"
#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIMain.h"
#include "agent/ui/compliance/ClientAPIManager.h"
#include "foundation/core/time/TimeInterval.h"
#include "platform/power/UnixBatteryState.h"

#include <atomic>
#include <memory>

namespace {

// Seconds a pause or a resume of the fast-query worker waits for it.
constexpr unsigned long cWorkerWaitSeconds = 30;

// Set from the power save's pause of the fast-query worker to its resume; read by the main
// thread's sleep.
std::atomic<bool> fastQueryHeld{false};
constexpr int cPowerSaveLevels = 6;

// The user-interface items of power save, by their type.
std::unique_ptr<UIData> PowerSaveItem(int type) {
    switch (type) {
    case UIStartDeepPowerSaveModeData::messageType:
        return std::make_unique<UIStartDeepPowerSaveModeData>();
    case UIStartLightPowerSaveModeData::messageType:
        return std::make_unique<UIStartLightPowerSaveModeData>();
    case UIStartNormalPowerSaveModeData::messageType:
        return std::make_unique<UIStartNormalPowerSaveModeData>();
    default:
        return nullptr;
    }
}

class AgentPowerSaveServices final : public PowerSaveServices {
public:
    bool PowerSaveEnable() override { return OptionsManager::The().GetPowerSaveEnable(); }
    bool PowerSaveDeepSleepEnable() override {
        return OptionsManager::The().GetPowerSaveDeepSleepEnable();
    }
    std::uint32_t PowerSaveTimeoutMinutes(int level) override {
        if (level < 0 || level >= cPowerSaveLevels) return 0;
        return OptionsManager::The().GetPowerSaveTimeout(level);
    }

    int GetBatteryState() override {
        std::int32_t flags = 0;
        std::int32_t value = 255;
        UnixPlatform::GetBatteryState(flags, value);
        return flags;
    }
    // optional: this platform keeps no state of the network, so the agent always counts as
    // connected.
    bool GetNetworkState() override { return true; }

    bool ExistsMDVisible() override { return ::ExistsMDVisible(); }
    bool EvaluationSpeedIsIdle() override {
        return OptionsManager::The().GetEvaluationSpeed() == OptionsManager::Idle;
    }
    bool ProcessingAction() override { return EvaluationManager::The().GetProcessingAction(); }
    bool ClientAPIHasWork() override { return ClientAPIManager::The().HasWork(); }
    bool HasRunnableAction() override { return ActionManager::The().HasRunnableAction(); }
    bool IsReportPending() override { return ReportManager::The().IsReportPending(); }
    bool DownloadJobActive() override { return ClientDownloadManager::The().ExistsActiveJob(); }
    bool RelaySelectorIdle() override { return RelaySelector::The().IsIdle(); }
    bool HasDownloadWaiting() override { return ActionManager::The().HasReceivedDownloadPing(); }

    void StopEvaluationStopwatch() override { EvaluationManager::The().StopCycleStopwatch(); }
    void StartEvaluationStopwatch() override { EvaluationManager::The().StartCycleStopwatch(); }

    void BeginProcessLoop() override { ProcessTable::TheProcessTable().BeginLoop(); }
    // A worker that was paused already (not registered, or not supported by the server) is left
    // as it is, and so stays paused afterwards.
    void PauseWorkers() override {
        // A pause the worker has not acted on within the wait still stands: it is resumed too.
        fastQueryPaused =
            FastEvaluationManager::IsInitialized() && !FastEvaluationManager::The().IsPaused();
        if (fastQueryPaused) FastEvaluationManager::The().Pause(cWorkerWaitSeconds);
        fastQueryHeld = fastQueryPaused;
        ClientAPIManager& compliance = ClientAPIManager::The();
        complianceManagerPaused = !compliance.IsPaused();
        if (complianceManagerPaused) compliance.Pause();
    }
    void ResumeWorkers() override {
        if (fastQueryPaused && FastEvaluationManager::IsInitialized())
            FastEvaluationManager::The().Resume(cWorkerWaitSeconds);
        if (complianceManagerPaused) ClientAPIManager::The().Resume();
        fastQueryPaused = complianceManagerPaused = false;
        fastQueryHeld = false;
    }
    void ResetTooSoonTimer() override { ResetAgentTooSoonTimer(); }

    void PostUIMessage(int type) override {
        if (std::unique_ptr<UIData> item = PowerSaveItem(type)) WriteToIOMan(std::move(item));
    }

    bool WaitForWakeEvents(std::uint32_t milliseconds) override {
        return UnixPlatform::WaitForTwoEvents(GetDeepSleepEvent(), ThreadKiller::KillEvent(),
                                              TimeInterval::Millisecond() * milliseconds) !=
               nullptr;
    }
    void ResetDeepSleepEvent() override { ClearWakeFromDeepSleepCommand(); }

    void PollForCommands(AuthenticationHandler& auth) override {
        CommandPollingManager::The().PollForCommands(auth, true);
    }
    void AgentLog(std::string_view text) override { Log::MakeEntry(text); }

private:
    bool fastQueryPaused = false;
    bool complianceManagerPaused = false;
};

} // namespace

std::unique_ptr<PowerSaveServices> MakeAgentPowerSaveServices() {
    return std::make_unique<AgentPowerSaveServices>();
}

bool PowerSaveHoldsFastQueryWorker() {
    return fastQueryHeld.load();
}

void ResetAgentTooSoonTimer() {
    if (auto* context = dynamic_cast<TarnelContext*>(AdviceListReceiver::context))
        context->TimingPort().ResetTooSoonTimer();
}
