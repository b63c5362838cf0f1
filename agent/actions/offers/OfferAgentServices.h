// What the offer manager asks of the agent around it: whether a stop was requested, the pause
// that keeps the agent within its processor budget, the debug log, the last reported state of an
// action, and the queue toward the user-interface manager. The agent's own services reach the
// control manager, the processor budget, the debug log, the report manager and the queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class UIData;

class OfferAgentServices {
public:
    virtual ~OfferAgentServices() = default;

    virtual bool GetStopRequest() = 0;
    virtual void Balance() = 0;
    virtual void DebugMessage(std::string_view text) = 0;
    // The text of the action's last reported state; empty when none was reported.
    virtual std::string GetLastActionStateString(std::uint64_t actionId) = 0;
    // Takes the item over for the user-interface manager.
    virtual void WriteToIOMan(std::unique_ptr<UIData> item) = 0;
};

// The agent's services, made on first use.
OfferAgentServices& AgentOfferServices();
