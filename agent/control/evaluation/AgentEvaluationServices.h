// The evaluation services as the agent provides them from this layer: the advice pool's
// background evaluation, the subscribed sites with the options manager's lock of sites, the
// evaluation settings and speed, the control manager's sleep, the agent and debug logs, and the
// interrupter port of the agent's inspector context with its CPU budget once they are plugged in,
// the global folder of the saved states and the clock. The agent's own services (agent/client)
// add what lies above this layer: the process table, the registration's server date and the
// action manager's work.
#pragma once

#include "agent/control/evaluation/EvaluationServices.h"

#include <memory>
#include <vector>

class CpuBudget;
class PacingInspectorInterrupterPort;
class Site;

class AgentEvaluationServices : public EvaluationServices {
public:
    AgentEvaluationServices();
    ~AgentEvaluationServices() override;

    // The port that paces evaluation and the CPU budget (null: none); the caller keeps them.
    void SetInterrupterPort(PacingInspectorInterrupterPort* port) { m_port = port; }
    void SetCpuBudget(CpuBudget* budget) { m_budget = budget; }

    // Raises the processing-action request that the next UpdateProcessingAction takes (the client
    // reset asks for action-only evaluation this way).
    void RequestProcessingAction() { m_processingActionRequest = true; }
    bool TakeProcessingActionRequest() override;

    bool AtFirstSite() override;
    bool BackgroundStopped() override;
    void StopIdle() override;
    void StartIdle() override;
    void ResetResumeState() override;
    void DoBackgroundEvaluation(TimeInterval budget) override;
    TimeInterval BackgroundElapsed() override;
    void UpdateChangeTime() override;

    std::uint32_t MessageCount() override;
    bool MessageEntry(std::uint32_t index, EvaluatedSite*& site, bool& relevant) override;
    void WithdrawRelevance(std::uint32_t index) override;
    void ForceReevaluation(std::uint32_t index) override;

    std::vector<EvaluatedSite*> Sites() override;
    bool LockEnabled() override;

    EvaluationSettings Settings() override;
    void SetEvaluationSpeed(std::uint32_t speed) override;
    bool HighPriorityActive() override;
    void SetHighPriorityActive(bool active) override;

    void SetInterruptSleepTimes(std::uint32_t sleepMs, std::uint32_t workMs,
                                std::uint32_t interruptMs, std::uint32_t entitlement,
                                bool useCpuTime) override;
    TimeInterval WorkTime() override;
    void SetTrickle(bool on) override;
    bool CpuTimeFailed() override;
    // The mode's trickle sleep in milliseconds; the port's slow-trickle sleep follows it.
    void SetSleepMultiplier(std::uint32_t multiplier) override;
    std::uint32_t SleepMultiplier() const { return m_sleepMultiplier; }

    void Sleep(std::uint32_t totalMs, std::uint32_t sliceMs, bool wakeOnMessage) override;
    void BalanceCpu() override;

    void LogEntry(std::string_view text) override;
    void DebugMessage(std::string_view text) override;
    void VerboseMessage(std::string_view text) override;
    void Pausing() override;
    void Resuming() override;

    FileLocation StateFolder() override;
    TimeMark Now() override;

private:
    class SiteEntry;
    SiteEntry& EntryOf(Site& site);

    PacingInspectorInterrupterPort* m_port = nullptr;
    CpuBudget* m_budget = nullptr;
    std::uint32_t m_sleepMultiplier = 1;
    bool m_processingActionRequest = false;
    std::vector<std::unique_ptr<SiteEntry>> m_sites;
};
