// EvaluationManager: paces the agent's background relevance evaluation on the main thread. Each
// pass of the service loop asks PendingWork whether evaluation has work; when it has, Evaluate
// runs one work slice of background evaluation. PendingWork is also where the loop waits: when
// evaluation has nothing to do, is held stopped or must give way, it sleeps the idle time in
// slices of 250 ms.
//
// The manager chooses the work/sleep budget by mode, restricts evaluation to the action sites
// while an action is processed, restarts evaluation over the subscribed sites after changes,
// notices the end of each evaluation cycle and keeps cycle statistics, charges the main thread's
// time to thirteen kinds of work, and keeps the last command time and the last report time
// across restarts in "__EMSerialization" (legacy: "__LastUDPTime").
//
// A saved time that does not parse is left at 0 with one debug line; reading never throws for it.
#pragma once

#include "agent/control/evaluation/EvaluationServices.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/Stopwatch.h"
#include "foundation/core/time/TimeInterval.h"

#include <array>
#include <cstdint>
#include <string>

class EvaluationManager {
public:
    static constexpr unsigned long intervalKinds = 13;
    static constexpr unsigned long otherIntervalKind = 12;
    static constexpr std::uint32_t idleSleepSlice = 250;
    static constexpr int recentCycles = 10;

    enum Speed : std::uint32_t { idle = 0, normal = 1, ui = 2, fastHashVerify = 3, noSleep = 4 };

    // The process's manager, built on the first call over the installed services.
    static EvaluationManager& The();
    // Installs the services the next built manager uses (null: the defaults); the caller keeps
    // them alive. Call before the first The().
    static void InstallServices(EvaluationServices* services);
    // Whether services were installed.
    static bool ServicesInstalled();

    // A manager of its own over `services` (tests); built as The() builds the process's one.
    explicit EvaluationManager(EvaluationServices& services);
    EvaluationManager(const EvaluationManager&) = delete;
    EvaluationManager& operator=(const EvaluationManager&) = delete;

    unsigned long StartEvaluationTimeInterval(unsigned long kind);
    // The evaluation-cycle stopwatch stands still while the agent is in power save.
    void StopCycleStopwatch() { m_cycleStopwatch.Stop(); }
    void StartCycleStopwatch() { m_cycleStopwatch.Start(); }

    void GoIdle();
    void GoNormal();
    void GoUI();
    void GoFastHashVerify();
    void GoNoSleep();

    bool PendingWork();
    void Evaluate();

    void RestartIdle(bool force);
    void RestartNormal();
    void ProcessActionSite(bool goNormal);
    void RestartLockedSites();
    void SetProcessingAction();
    void UpdateProcessingAction();
    bool GetProcessingAction() const { return m_processingAction; }

    void SetLastCommandTime();
    void SetLastReportTime(const Instant& time);
    void SaveEvaluationStates();
    void ReadEvaluationStates();

    Instant LastCommandTime() const { return m_lastCommandTime; }
    Instant LastReportTime() const { return m_lastReportTime; }
    const std::array<TimeInterval, intervalKinds>& EvaluationTimeIntervals() const {
        return m_intervalTotals;
    }
    TimeInterval AvgCycleTime() const { return m_avgCycleTime; }
    TimeInterval MaxCycleTime() const { return m_maxCycleTime; }
    unsigned long CurrentIntervalKind() const { return m_currentIntervalKind; }
    std::uint32_t TrickleSleepMultiplier() const { return m_trickleSleepMultiplier; }

    // The singleton's values, for the evaluation-cycle inspectors.
    static Instant SGetLastReportTime();
    static Instant SGetLastCommandTime();
    static const std::array<TimeInterval, intervalKinds>& SGetEvaluationTimeIntervals();
    static TimeInterval SGetAvgCycleTimeInterval();
    static TimeInterval SGetMaxCycleTimeInterval();

    // Fields other parts use directly: the cycle was disturbed (site changes, relay selection,
    // action work, subscriptions), start-up's Normal speed until the first undisturbed cycle, and
    // the end-of-cycle flags the evaluation step reads.
    bool m_cycleDisturbed = true;
    bool m_startupNormalSpeed = false;
    bool m_cycleComplete = false;
    bool m_fullCycleDone = false;

private:
    class IdleStop;

    void SetMode(Speed speed, std::uint32_t sleepMs, std::uint32_t workMs,
                 std::uint32_t interruptMs, std::uint32_t entitlement, bool useCpuTime,
                 std::uint32_t trickleMultiplier);
    void EndCycle();
    void CheckProcessTable();
    void SetSiteEvaluation(EvaluatedSite& site, bool evaluate);
    void EndRestart();
    void IdleSleep();
    Instant ReadSavedTime(std::string_view text, bool& failed);

    EvaluationServices& m_services;
    bool m_atFirstSite = true;
    bool m_wasAtFirstSite = true;
    bool m_processTableChecked = true;
    bool m_pausedForHighPriority = false;
    bool m_processingAction = false;
    std::uint32_t m_trickleSleepMultiplier = 1;
    TimeInterval m_lastProcessCheck;
    std::string m_trickleApp;
    Stopwatch m_cycleStopwatch;
    TimeInterval m_maxCycleTime;
    TimeInterval m_avgCycleTime;
    std::array<TimeInterval, recentCycles> m_recentCycleTimes{};
    std::int32_t m_recentCycleCount = 0;
    std::int32_t m_recentCycleNext = 0;
    Instant m_lastCommandTime;
    Instant m_lastReportTime;
    Stopwatch m_intervalStopwatch;
    unsigned long m_currentIntervalKind = otherIntervalKind;
    std::array<TimeInterval, intervalKinds> m_intervalTotals{};
};
