// What power save asks of the services above the control manager: its settings, the power and
// network state, the idle tests of the other managers, the workers it pauses, the user-interface
// channel, the deep-sleep wait, the command poll and the agent log. Each service plugs in its own
// part when it exists; until then the defaults describe an idle agent on mains power with the
// network up, whose deep sleep only a stop request ends.
#pragma once

#include <cstdint>
#include <string_view>

class AuthenticationHandler;

class PowerSaveServices {
public:
    virtual ~PowerSaveServices() = default;

    // "_ZELClient_Resource_PowerSaveEnable", "_ZELClient_Resource_PowerSaveDeepSleepEnable" and
    // "_ZELClient_Resource_PowerSaveTimeout0" to "...Timeout5" (minutes).
    virtual bool PowerSaveEnable() { return false; }
    virtual bool PowerSaveDeepSleepEnable() { return false; }
    virtual std::uint32_t PowerSaveTimeoutMinutes(int level);

    // The power level that the platform's battery state reports (UnixPlatform::GetBatteryState),
    // and the network state.
    virtual int GetBatteryState();
    virtual bool GetNetworkState() { return true; }

    // Idle tests.
    virtual bool ExistsMDVisible() { return false; }
    virtual bool EvaluationSpeedIsIdle() { return true; }
    virtual bool ProcessingAction() { return false; }
    virtual bool ClientAPIHasWork() { return false; }
    virtual bool HasRunnableAction() { return false; }
    virtual bool IsReportPending() { return false; }
    virtual bool DownloadJobActive() { return false; }
    // The relay selector's state is 0 or 7.
    virtual bool RelaySelectorIdle() { return true; }
    virtual bool HasDownloadWaiting() { return false; }

    // The evaluation-cycle stopwatch.
    virtual void StopEvaluationStopwatch() {}
    virtual void StartEvaluationStopwatch() {}

    // The workers paused for the duration and the process table's loop mark.
    virtual void BeginProcessLoop() {}
    virtual void PauseWorkers() {}
    virtual void ResumeWorkers() {}
    virtual void ResetTooSoonTimer() {}

    // The user-interface message of that type (32 deep, 33 light, 34 normal).
    virtual void PostUIMessage(int /*type*/) {}

    // Waits up to `milliseconds` for the deep-sleep event or the thread killer's event; true
    // when one of them ended the wait.
    virtual bool WaitForWakeEvents(std::uint32_t milliseconds);
    virtual void ResetDeepSleepEvent() {}

    virtual void PollForCommands(AuthenticationHandler& /*auth*/) {}
    virtual void AgentLog(std::string_view) {}
};
