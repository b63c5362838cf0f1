// The agent's services of the running action: the action state in the content message's
// notation, the options manager's record of the running action, the offer manager, the control
// manager's stop request, the agent's CPU budget, the agent and debug logs, and the site's folder.
#pragma once

#include "agent/actions/running/RunningActionServices.h"

class AgentRunningActionServices final : public RunningActionServices {
public:
    void ActionStarted(std::uint32_t adviceIndex) override;
    void ActionLine(std::uint32_t adviceIndex, std::uint16_t line) override;
    void MarkFailed(std::uint32_t adviceIndex) override;
    void ActionEnded(std::uint32_t adviceIndex, std::uint8_t failureReason) override;
    void SetActiveAction(std::uint64_t actionId, std::uint8_t failureReason) override;
    void OffersChanged() override;
    bool StopRequested() override;
    void BalanceCpu() override;
    void SiteLogEntry(const Site* site, std::string_view text) override;
    void DebugMessage(std::string_view text) override;
    FileLocation SiteFolder(const Site* site) override;
    const SiteMap* SiteMapOf(const Site* site) override;
    Site* SiteOfAdviceIndex(std::uint32_t adviceIndex) override;
};
