// The background services as the agent provides them: guards over the agent's guard receiver,
// the side-line setting and the record of failed guard resets of the options manager, the lines
// of the agent's debug log, end times against the apparent server date and the pacing
// interrupter's sleep. The agent installs them (BackgroundServices::Install) before background
// evaluation starts.
#pragma once

#include "agent/main/loop/MainLoopHelpers.h"
#include "agent/sites/advice/BackgroundServices.h"
#include "foundation/core/time/Instant.h"

#include <functional>

class PacingInspectorInterrupterPort;

class AgentBackgroundServices : public BackgroundServices {
public:
    // End times are compared with `serverDate` (the agent: the apparent server date); the time
    // slept through `timing` (null: no interrupter paces the evaluation) is not evaluation time.
    explicit AgentBackgroundServices(std::function<Instant()> serverDate,
                                     PacingInspectorInterrupterPort* timing = nullptr);

    std::unique_ptr<ContentGuard> MakeGuard(InspectorContext* context) override;
    std::unique_ptr<QuestionIdAsker> MakeQidAsker(LineReceiver& output, InspectorContext* context,
                                                  unsigned long maximumLength) override;
    bool SideLineOptimization() override;
    void RelevanceResetFailed(std::string_view text) override;
    std::uint32_t DebugLogDetail() override;
    void DebugLog(BackgroundEvent event, std::string_view a, std::string_view b,
                  std::uint64_t number, bool flag) override;
    bool IsExpired(std::string_view text, bool utc) override;
    void ResetInterruptionTimer() override;
    TimeInterval TimeOutsideEvaluation() override;

private:
    std::function<Instant()> serverDate;
    PacingInspectorInterrupterPort* timing;
};

// The advice pool's idle evaluation, as the main loop's idle interruptor stops and starts it.
class AdvicePoolIdleControl : public IdleEvaluationControl {
public:
    void StopIdle() override;
    void StartIdle() override;
};
