// The background services as the agent provides them: guards over the agent's guard receiver,
// the side-line setting and the record of failed guard resets of the options manager, and the
// lines of the agent's debug log. The agent installs them (BackgroundServices::Install) before
// background evaluation starts.
#pragma once

#include "agent/main/loop/MainLoopHelpers.h"
#include "agent/sites/advice/BackgroundServices.h"

class AgentBackgroundServices : public BackgroundServices {
public:
    std::unique_ptr<ContentGuard> MakeGuard(InspectorContext* context) override;
    std::unique_ptr<QuestionIdAsker> MakeQidAsker(LineReceiver& output, InspectorContext* context,
                                                  unsigned long maximumLength) override;
    bool SideLineOptimization() override;
    void RelevanceResetFailed(std::string_view text) override;
    std::uint32_t DebugLogDetail() override;
    void DebugLog(BackgroundEvent event, std::string_view a, std::string_view b,
                  std::uint64_t number, bool flag) override;
};

// The advice pool's idle evaluation, as the main loop's idle interruptor stops and starts it.
class AdvicePoolIdleControl : public IdleEvaluationControl {
public:
    void StopIdle() override;
    void StartIdle() override;
};
