// What power save asks of the services above the control manager: its settings, the power and
// network state, the idle tests of the other managers, the workers it pauses, the user-interface
// channel, the deep-sleep wait, the command poll and the agent log. The agent implements every
// function over its managers and its start-up requires them; a control manager without them
// never enters power save.
#pragma once

#include <cstdint>
#include <string_view>

class AuthenticationHandler;

class PowerSaveServices {
public:
    virtual ~PowerSaveServices() = default;

    // "_ZELClient_Resource_PowerSaveEnable", "_ZELClient_Resource_PowerSaveDeepSleepEnable" and
    // "_ZELClient_Resource_PowerSaveTimeout0" to "...Timeout5" (minutes; `level` 0 to 5).
    virtual bool PowerSaveEnable() = 0;
    virtual bool PowerSaveDeepSleepEnable() = 0;
    virtual std::uint32_t PowerSaveTimeoutMinutes(int level) = 0;

    // The power level that the platform's battery state reports (UnixPlatform::GetBatteryState),
    // and the network state.
    virtual int GetBatteryState() = 0;
    virtual bool GetNetworkState() = 0;

    // Idle tests.
    virtual bool ExistsMDVisible() = 0;
    virtual bool EvaluationSpeedIsIdle() = 0;
    virtual bool ProcessingAction() = 0;
    virtual bool ClientAPIHasWork() = 0;
    virtual bool HasRunnableAction() = 0;
    virtual bool IsReportPending() = 0;
    virtual bool DownloadJobActive() = 0;
    // The relay selector's state is 0 or 7.
    virtual bool RelaySelectorIdle() = 0;
    virtual bool HasDownloadWaiting() = 0;

    // The evaluation-cycle stopwatch.
    virtual void StopEvaluationStopwatch() = 0;
    virtual void StartEvaluationStopwatch() = 0;

    // The process table's loop mark, and the workers paused for the duration (the fast-query
    // worker and the client API manager): ResumeWorkers resumes what PauseWorkers paused.
    virtual void BeginProcessLoop() = 0;
    virtual void PauseWorkers() = 0;
    virtual void ResumeWorkers() = 0;
    // The too-soon timer of the current inspector context's timing interrupter, when it has one.
    virtual void ResetTooSoonTimer() = 0;

    // The user-interface message of that type (32 deep, 33 light, 34 normal).
    virtual void PostUIMessage(int type) = 0;

    // Waits up to `milliseconds` for the deep-sleep event or the thread killer's event; true
    // when one of them ended the wait.
    virtual bool WaitForWakeEvents(std::uint32_t milliseconds) = 0;
    virtual void ResetDeepSleepEvent() = 0;

    // The command poll that ends a deep power save, force-refresh commands allowed.
    virtual void PollForCommands(AuthenticationHandler& auth) = 0;
    // An agent-log entry.
    virtual void AgentLog(std::string_view text) = 0;
};
