// The evaluation services of an agent without background evaluation, for tests: at the first
// site and stopped, no sites, no messages, no action work, default settings, no process table
// conflicts, no logs, the empty server date, the global folder and the real clock. A test double
// derives from it and overrides what its test watches.
#pragma once

#include "agent/control/evaluation/EvaluationServices.h"
#include "files/storage/StoragePath.h"
#include "foundation/io/filelocation/FileLocation.h"

struct EvaluationServicesBase : EvaluationServices {
    bool AtFirstSite() override { return true; }
    bool BackgroundStopped() override { return true; }
    void StopIdle() override {}
    void StartIdle() override {}
    void ResetResumeState() override {}
    void DoBackgroundEvaluation(TimeInterval) override {}
    TimeInterval BackgroundElapsed() override { return TimeInterval(); }
    void UpdateChangeTime() override {}
    bool TakeProcessingActionRequest() override { return false; }
    bool ActionWorkPending() override { return false; }
    std::uint32_t MessageCount() override { return 0; }
    bool MessageEntry(std::uint32_t, EvaluatedSite*& site, bool& relevant) override {
        site = nullptr;
        relevant = false;
        return false;
    }
    void WithdrawRelevance(std::uint32_t) override {}
    void ForceReevaluation(std::uint32_t) override {}
    std::vector<EvaluatedSite*> Sites() override { return {}; }
    bool LockEnabled() override { return false; }
    EvaluationSettings Settings() override { return {}; }
    void SetEvaluationSpeed(std::uint32_t) override {}
    bool HighPriorityActive() override { return false; }
    void SetHighPriorityActive(bool) override {}
    void SetInterruptSleepTimes(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                bool) override {}
    TimeInterval WorkTime() override { return TimeInterval(10000); }
    void SetTrickle(bool) override {}
    void SetSleepMultiplier(std::uint32_t) override {}
    bool CpuTimeFailed() override { return false; }
    bool BeginProcessLoop() override { return false; }
    std::string HighPriorityProcess() override { return {}; }
    std::string TrickleProcess() override { return {}; }
    void RefreshConflictTables() override {}
    void Sleep(std::uint32_t, std::uint32_t, bool) override {}
    void BalanceCpu() override {}
    void LogEntry(std::string_view) override {}
    void DebugMessage(std::string_view) override {}
    void VerboseMessage(std::string_view) override {}
    void Pausing() override {}
    void Resuming() override {}
    Instant ApparentServerDate() override { return Instant(); }
    FileLocation StateFolder() override { return StoragePath::GetGlobalLocation(); }
    TimeMark Now() override { return TimeMark::Now(); }
};
