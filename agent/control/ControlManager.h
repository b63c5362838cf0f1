// ControlManager: the agent's control singleton. It keeps the stop request of the running service
// with its first reason, lets the main thread sleep in slices that a stop (and, when asked, pending
// work) ends early, and is the evaluation engine's interrupter helper.
//
// Threads: everything runs on the main thread except SetStopRequestFromSignal, which the SIGTERM
// and SIGINT handler calls. It only records the flag and the first reason (lock-free atomics) and
// writes a byte to a pipe; a watcher thread then wakes the thread killer, and the main thread
// saves the evaluation states at its next stop check (ServiceMessageLoop, Sleep).
#pragma once

#include "agent/control/ControlServices.h"
#include "agent/control/StopReason.h"
#include "agent/control/commands/ControlCommands.h"
#include "agent/eval/evaluator/TimingInspectorInterrupterPort.h"
#include "foundation/core/time/EventCounts.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

class AuthenticationHandler;
class PowerSaveServices;

// The pending commands, registration triggers and selected relay come from ControlCommands.
class ControlManager : public TimingInspectorInterrupterPortHelper, public ControlCommands {
public:
    // The process's control manager, built on the first call.
    static ControlManager& The();

    // A control manager of its own, for tests; `services` must outlive it (null: none, and it
    // answers as an agent with nothing around it).
    explicit ControlManager(ControlServices* services = nullptr);
    ~ControlManager() override;
    ControlManager(const ControlManager&) = delete;
    ControlManager& operator=(const ControlManager&) = delete;

    // Plugs in the services above this one (null: none again); the caller keeps them alive.
    void SetServices(ControlServices* services);
    // Whether services were installed.
    bool HasServices() const;

    // Records a stop: the flag, the reason unless one is recorded already, then saves the
    // evaluation states and wakes the thread killer. Main thread only.
    void SetStopRequest(StopReason reason);
    // The part of SetStopRequest that is safe in a signal handler; the rest follows as above.
    void SetStopRequestFromSignal(StopReason reason);
    // Starts and ends the thread that wakes the thread killer after a signal's stop request.
    void StartSignalWatcher();
    void StopSignalWatcher();

    bool GetStopRequest() const override { return stopRequested.load(); }
    // True while no stop is requested.
    bool ServiceMessageLoop();
    // The recorded reason, except that the service manager's stop and shutdown read as 0.
    StopReason GetStopReason() const;
    // The text of the recorded reason (15 and 16 included).
    std::string_view GetStopReasonDescription() const;

    // Sleeps `total` milliseconds in slices of `slice` (not 0); returns the milliseconds not
    // slept. A stop ends it before the next slice; with `wakeOnMessage` and the accelerate setting
    // on, pending work does too, within cEarlyEndsAtOnce and cEarlyEndSpacing; with
    // `wakeOnMessage` a raising of the service-loop wake (MainLoopWake) ends it at once, also in
    // the middle of a slice, and ends no later sleep while the wake stays raised. While sleep is
    // bypassed it returns `total` at once.
    std::uint32_t Sleep(std::uint32_t total, std::uint32_t slice, bool wakeOnMessage);
    // The sleeps that pending work ends early: as many as cEarlyEndsAtOnce at once, then one every
    // cEarlyEndSpacing. Any sender on the network can make work wait (a notice for the query
    // worker, a command), and a flood of it would otherwise keep the main loop from sleeping at
    // all for as long as it lasts; past the allowance a sleep goes on in its slices.
    static constexpr std::uint32_t cEarlyEndsAtOnce = 4;
    static constexpr TimeInterval cEarlyEndSpacing = TimeInterval::Millisecond() * 500;
    std::uint32_t DoSleep(std::uint32_t milliseconds) override;
    void SetBypassSleep(bool bypass) { m_bypassSleep = bypass; }
    void UpdateAccelerateForPendingMessage();

    void SetAccelerateForUI(bool value);
    bool GetAccelerateForUI() const { return accelerateForUI; }

    // Raises ControlAction when a stop is requested, a command is pending or the UI asks to hurry.
    void ThrowIfMessage() override;
    [[noreturn]] void ThrowControlAction() override;

    // Saves every changed site; a site that fails asks for a full report and the others go on.
    void SaveChangedSites();

    // Gather requests that the loop's gather step reads and clears.
    bool gatherAllPending = false;
    bool gatherActionPending = false;
    bool gatherMailboxPending = false;
    bool gatherSelectedPending = false;
    bool a2aQuarantinePending = false;

    // Tells the cloud inspectors that the instance data they keep is to be fetched again; false
    // at start. The cloud context reads it and clears it after each of its requests.
    bool GetCloudDataRefresh() const { return cloudDataRefresh; }
    void SetCloudDataRefresh() { cloudDataRefresh = true; }
    void ClearCloudDataRefresh() { cloudDataRefresh = false; }

    // ---- Power save ----
    // Plugs in the services power save asks (null: none, and power save is never entered); the
    // caller keeps them alive.
    void SetPowerSaveServices(PowerSaveServices* services);
    bool HasPowerSaveServices() const;
    // The time-out of a power save in milliseconds by the power level and the network state; 0
    // (do not sleep) on the first call and after either changed.
    std::uint64_t EvaluatePowerSaveTimeout(bool network);
    // Sleeps while the agent has nothing to do: true when power save ran to its end or its
    // time-out was 0, false when it was not entered or was interrupted. After a power save that
    // something ended early, none is entered for cRestAfterInterruptedPowerSave: a wake that
    // anyone may send by datagram ends a deep sleep at once, and the agent would otherwise sleep
    // again at once, poll the relay and log its sleep at every wake.
    static constexpr TimeInterval cRestAfterInterruptedPowerSave = TimeInterval::Minute();
    bool EnterPowerSaveMode(AuthenticationHandler& auth);

private:
    // The main thread's share of a stop request: once per stop, saves the evaluation states.
    void FinishStopRequest();
    void WatchSignals();
    bool PowerSaveIdle(bool network);
    bool DeepPowerSave(std::uint64_t timeout, const std::string& minutes);
    bool LightPowerSave(std::uint64_t timeout, const std::string& minutes);

    ControlServices* services;
    std::atomic<bool> stopRequested{false};
    std::atomic<std::int32_t> stopReason{NoStopReason};
    std::atomic<bool> statesSaved{false};
    bool accelerateForUI = false;
    bool m_bypassSleep = false;
    bool m_accelerateForPendingMessage = false;
    PacedAllowance earlyEnds{cEarlyEndsAtOnce, cEarlyEndSpacing};
    bool cloudDataRefresh = false;
    std::atomic<int> wakeWriteDescriptor{-1};
    int wakeReadDescriptor = -1;
    std::thread watcher;
    PowerSaveServices* powerSave = nullptr;
    int m_lastPowerLevel = 0;
    bool m_lastNetworkState = false;
    // When the last power save that something ended early ended.
    std::optional<Instant> interruptedPowerSaveEnd;
};
