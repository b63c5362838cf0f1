// What the fast-query worker reaches of the running agent: its log lines queued for the main
// thread as they are given (ClientFastEvaluationLog), and AgentFastQueryServices, the worker's
// seam: the notices the UDP bridge queued for it, the fast-query report, the pending restart,
// the power-save mode and, for queries in the agent's own context, evaluation in the agent's
// inspector context over the action site.
#pragma once

#include "agent/eval/fastquery/FastQueryServices.h"
#include "agent/reports/fastquery/FastEvalReportManager.h"

#include <memory>
#include <string_view>

class UIDataQueue;
class NewEvaluationContext;

class ClientFastEvaluationLog final : public FastEvaluationLog {
public:
    explicit ClientFastEvaluationLog(UIDataQueue& queue) : queue(queue) {}
    // Queues the line with the time of day now; the main thread writes it.
    void Write(std::string_view text, bool debug) override;

private:
    UIDataQueue& queue;
};

class AgentFastQueryServices final : public FastQueryServices, public FastReportServices {
public:
    AgentFastQueryServices();
    ~AgentFastQueryServices() override;

    bool TakeNotice(FastQueryNotice& notice) override;
    bool SendReport(const FastQuery& query, FastEvaluationManagerData& data) override;
    bool HasRestartCommand() override;
    bool PowerSaving() override;
    bool RequiredForReportAndUTF8() override;
    void BeginClientEvaluation(std::uint32_t timeLimitSeconds) override;
    ClientExpressionResult EvaluateInClientContext(const std::string& expression,
                                                   const std::string& timerName) override;
    void EndClientEvaluation() override;

    // FastReportServices: the worker's stop check.
    bool StopRequested() override;

private:
    std::unique_ptr<NewEvaluationContext> evaluationContext;
};
