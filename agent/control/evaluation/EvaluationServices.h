// EvaluationServices: what evaluation scheduling asks of the rest of the agent: the advice pool's
// background evaluation, the subscribed sites, the evaluation settings, the process table, the
// control manager's sleep and CPU budget, the logs and the storage folder of the saved states.
// The agent installs its own services at start-up (every function is required); tests install
// doubles.
#pragma once

#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeMark.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class FileLocation;

// One subscribed site as the scheduling sees it.
class EvaluatedSite {
public:
    virtual ~EvaluatedSite() = default;
    // The site type's action flag (master action site, operator sites, mailbox site).
    virtual bool IsActionSite() const = 0;
    virtual bool Evaluated() const = 0;
    // Stores a new evaluation flag: marks the site changed and moves its unprocessed files into
    // or out of the process-wide sum. Called only when the value changes.
    virtual void StoreEvaluated(bool evaluate) = 0;
    // The site stays unavailable under a lock now, and did so under the previous lock set.
    virtual bool Locked() const = 0;
    virtual bool WasLocked() const = 0;
    // Every content file of the site is read again by the next background evaluation.
    virtual void ReevaluateAllFiles() = 0;
};

// The settings of the evaluation modes (as the options manager holds them).
struct EvaluationSettings {
    std::uint32_t sleepIdle = 480;
    std::uint32_t workIdle = 10;
    std::uint32_t sleepNormal = 50;
    std::uint32_t workNormal = 50;
    std::uint32_t sleepUI = 60;
    std::uint32_t workUI = 20;
    std::uint32_t sleepFastHashVerify = 60;
    std::uint32_t workFastHashVerify = 20;
    std::uint32_t interruptSeconds = 60;
    std::uint32_t entitlement = 0;
    bool useCpuTime = true;
    std::uint32_t slowTrickleSleep = 32;
};

class EvaluationServices {
public:
    virtual ~EvaluationServices() = default;

    // Background evaluation of the advice pool.
    virtual bool AtFirstSite() = 0;
    virtual bool BackgroundStopped() = 0;
    virtual void StopIdle() = 0;
    virtual void StartIdle() = 0;
    virtual void ResetResumeState() = 0;
    virtual void DoBackgroundEvaluation(TimeInterval budget) = 0;
    // The background timer's reading; the background receiver's change time is set from it.
    virtual TimeInterval BackgroundElapsed() = 0;
    virtual void UpdateChangeTime() = 0;
    // The processing-action request that background evaluation raises when the action sites
    // have been worked through once in action-only evaluation; taking it clears it.
    virtual bool TakeProcessingActionRequest() = 0;
    // The action manager is creating or deleting actions, or has an active action.
    virtual bool ActionWorkPending() = 0;
    // The advice list's entries: their count; for entry `index` whether it is a leaf or leads a
    // multi-action group, its site (null: none) and whether it is relevant (false when it is no
    // leaf or leader); the withdrawal of its relevance (log reason 2); and its recorded
    // fingerprint set to 0, 1, 1, 1, which has its relevance evaluated again.
    virtual std::uint32_t MessageCount() = 0;
    virtual bool MessageEntry(std::uint32_t index, EvaluatedSite*& site, bool& relevant) = 0;
    virtual void WithdrawRelevance(std::uint32_t index) = 0;
    virtual void ForceReevaluation(std::uint32_t index) = 0;

    // The subscribed sites and the lock of sites.
    virtual std::vector<EvaluatedSite*> Sites() = 0;
    virtual bool LockEnabled() = 0;

    // Settings and the options manager's evaluation state.
    virtual EvaluationSettings Settings() = 0;
    virtual void SetEvaluationSpeed(std::uint32_t speed) = 0;
    virtual bool HighPriorityActive() = 0;
    virtual void SetHighPriorityActive(bool active) = 0;

    // The evaluation's interrupter port: its budget, trickle flag and sleep multiplier, and
    // whether measuring CPU time failed.
    virtual void SetInterruptSleepTimes(std::uint32_t sleepMs, std::uint32_t workMs,
                                        std::uint32_t interruptMs, std::uint32_t entitlement,
                                        bool useCpuTime) = 0;
    virtual TimeInterval WorkTime() = 0;
    virtual void SetTrickle(bool on) = 0;
    virtual void SetSleepMultiplier(std::uint32_t multiplier) = 0;
    virtual bool CpuTimeFailed() = 0;

    // The process table: one refresh pass (true when an instance count changed or the table
    // grew), the running high-priority and trickle programs (empty: none) and the refresh of the
    // conflict tables.
    virtual bool BeginProcessLoop() = 0;
    virtual std::string HighPriorityProcess() = 0;
    virtual std::string TrickleProcess() = 0;
    virtual void RefreshConflictTables() = 0;

    // The control manager's sliced sleep and the CPU budget.
    virtual void Sleep(std::uint32_t totalMs, std::uint32_t sliceMs, bool wakeOnMessage) = 0;
    virtual void BalanceCpu() = 0;

    // Logs: the agent log, the debug log (normal and verbose) and its pause and resume notes.
    virtual void LogEntry(std::string_view text) = 0;
    virtual void DebugMessage(std::string_view text) = 0;
    virtual void VerboseMessage(std::string_view text) = 0;
    virtual void Pausing() = 0;
    virtual void Resuming() = 0;

    // The registration's apparent server date, the folder of the saved states and the clock of
    // the cycle and interval stopwatches.
    virtual Instant ApparentServerDate() = 0;
    virtual FileLocation StateFolder() = 0;
    virtual TimeMark Now() = 0;
};
