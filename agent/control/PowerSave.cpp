// Power save: the time-out by power level and network state, the idle tests that keep the agent
// out of it, the rest after an interrupted one, and the light and deep sleeps with what they
// pause, post and log on the way.
#include "agent/control/ControlManager.h"
#include "agent/control/PowerSaveServices.h"

#include <cstdint>
#include <string>

namespace {

constexpr int cPowerSaveSleepKind = 1;
constexpr int cDeepPowerSaveMessage = 32;
constexpr int cLightPowerSaveMessage = 33;
constexpr int cNormalPowerSaveMessage = 34;
constexpr std::uint64_t cMillisecondsPerMinute = 60000;
constexpr std::uint64_t cLongestSingleWait = 4294967295ull;
constexpr std::uint32_t cWaitStep = 4294967294u;
constexpr int cFirstBatteryLevel = 128;

} // namespace

void ControlManager::SetPowerSaveServices(PowerSaveServices* services) {
    powerSave = services;
}

bool ControlManager::HasPowerSaveServices() const {
    return powerSave != nullptr;
}

std::uint64_t ControlManager::EvaluatePowerSaveTimeout(bool network) {
    if (powerSave == nullptr) return 0;
    PowerSaveServices& save = *powerSave;
    int level = cFirstBatteryLevel;
    level = save.GetBatteryState();
    const bool sameLevel = level == m_lastPowerLevel;
    int timeoutLevel = -1;
    std::string_view line;
    if (network && !m_lastNetworkState) {
        line = "EvaluatePowerSaveTimeout::Network connect detected skip sleep";
    } else if (!sameLevel) {
        line = "EvaluatePowerSaveTimeout::Switch in power level detected skip sleep";
    } else {
        const int base = network ? 0 : 3;
        timeoutLevel = base + ((level & 0x81) ? 0 : (level & 0x02) ? 1 : 2);
        static constexpr std::string_view levels[] = {
            "EvaluatePowerSaveTimeout::Level 0", "EvaluatePowerSaveTimeout::Level 1",
            "EvaluatePowerSaveTimeout::Level 2", "EvaluatePowerSaveTimeout::Level 3",
            "EvaluatePowerSaveTimeout::Level 4", "EvaluatePowerSaveTimeout::Level 5"};
        line = levels[timeoutLevel];
    }
    services->DebugMessage(line);
    m_lastNetworkState = network;
    m_lastPowerLevel = level;
    if (timeoutLevel < 0) return 0;
    return static_cast<std::uint64_t>(save.PowerSaveTimeoutMinutes(timeoutLevel)) *
           cMillisecondsPerMinute;
}

bool ControlManager::PowerSaveIdle(bool network) {
    PowerSaveServices& save = *powerSave;
    if (save.ExistsMDVisible() || !save.EvaluationSpeedIsIdle() || save.ProcessingAction() ||
        services->PeekPendingFastQMessage() || services->IsFastQueryBusy() ||
        save.ClientAPIHasWork() || save.HasRunnableAction())
        return false;
    if (!network) return true;
    if (save.IsReportPending() || save.DownloadJobActive() || !save.RelaySelectorIdle() ||
        gatherAllPending || gatherActionPending || gatherSelectedPending)
        return false;
    bool delayAfterIPChange = false;
    if (NeedToRelaySelect(delayAfterIPChange) || IsForceRegister()) return false;
    return !save.HasDownloadWaiting();
}

bool ControlManager::DeepPowerSave(std::uint64_t timeout, const std::string& minutes) {
    PowerSaveServices& save = *powerSave;
    save.PostUIMessage(cDeepPowerSaveMessage);
    save.AgentLog("Entering Client Power DeepSleep mode (" + minutes + "mins)");
    bool woken = false;
    if (timeout < cLongestSingleWait) {
        woken = save.WaitForWakeEvents(static_cast<std::uint32_t>(timeout));
    } else {
        for (std::uint64_t waited = 0; waited < timeout && !woken;) {
            const std::uint64_t left = timeout - waited;
            const std::uint32_t step =
                left < cWaitStep ? static_cast<std::uint32_t>(left) : cWaitStep;
            woken = save.WaitForWakeEvents(step);
            waited += step;
        }
    }
    if (woken) services->DebugMessage("Power save DeepSleep mode exited due to event.");
    save.PostUIMessage(cNormalPowerSaveMessage);
    return !woken;
}

bool ControlManager::LightPowerSave(std::uint64_t timeout, const std::string& minutes) {
    PowerSaveServices& save = *powerSave;
    save.PostUIMessage(cLightPowerSaveMessage);
    save.AgentLog("Entering Client Power save mode (" + minutes + "mins)");
    const Instant entryChange = IPChanged(Instant::Now());
    std::uint64_t elapsed = cMillisecondsPerMinute;
    bool completed = false;
    for (;;) {
        if (Sleep(static_cast<std::uint32_t>(cMillisecondsPerMinute), 500, true) != 0) {
            if (services->PeekPendingUIMainCommand())
                services->DebugMessage("Power save mode exited due ClientUI activity.");
            else if (services->PeekPendingFastQMessage())
                services->DebugMessage("Power Save mode exited because a Query was received.");
            else
                services->DebugMessage("Power Save mode exited due to sleep interruption.");
            break;
        }
        timeout = EvaluatePowerSaveTimeout(save.GetNetworkState());
        if (save.HasDownloadWaiting()) {
            services->DebugMessage("Power save mode exited due to download becoming available.");
            break;
        }
        if (IPChanged(Instant::Now()) != entryChange) {
            services->DebugMessage("Power save mode exited due to IP address change.");
            break;
        }
        if (save.ClientAPIHasWork()) {
            services->DebugMessage("Power save mode exited due to client API manager work.");
            break;
        }
        save.BeginProcessLoop();
        if (elapsed >= timeout) {
            completed = true;
            break;
        }
        elapsed += cMillisecondsPerMinute;
    }
    save.PostUIMessage(cNormalPowerSaveMessage);
    return completed;
}

bool ControlManager::EnterPowerSaveMode(AuthenticationHandler& auth) {
    if (powerSave == nullptr) return false;
    PowerSaveServices& save = *powerSave;
    const bool deep = save.PowerSaveDeepSleepEnable();
    if (!save.PowerSaveEnable() && !deep) return false;
    if (interruptedPowerSaveEnd) {
        const Instant now = CommandsNow();
        if (!(now < *interruptedPowerSaveEnd) &&
            now - *interruptedPowerSaveEnd < cRestAfterInterruptedPowerSave)
            return false;
    }
    const bool network = save.GetNetworkState();
    if (!PowerSaveIdle(network)) return false;

    save.StopEvaluationStopwatch();
    const int previousKind = services->StartEvaluationTimeInterval(cPowerSaveSleepKind);
    const std::uint64_t timeout = EvaluatePowerSaveTimeout(network);
    if (timeout == 0) {
        save.StartEvaluationStopwatch();
        services->StartEvaluationTimeInterval(previousKind);
        return true;
    }
    save.BeginProcessLoop();
    save.PauseWorkers();
    const std::string minutes = std::to_string(timeout / cMillisecondsPerMinute);
    bool completed = false;
    if (deep) {
        completed = DeepPowerSave(timeout, minutes);
        save.PollForCommands(auth);
    } else {
        completed = LightPowerSave(timeout, minutes);
    }
    save.StartEvaluationStopwatch();
    services->StartEvaluationTimeInterval(previousKind);
    if (completed) {
        save.AgentLog("Exiting Client power save mode");
    } else {
        save.ResetDeepSleepEvent();
        save.AgentLog("Interrupted Client power save mode");
        interruptedPowerSaveEnd = CommandsNow();
    }
    save.BeginProcessLoop();
    save.ResumeWorkers();
    save.ResetTooSoonTimer();
    return completed;
}
