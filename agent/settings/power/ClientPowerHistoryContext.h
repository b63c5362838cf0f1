// ClientPowerHistoryContext: how inspectors read the power history. The agent's inspector context
// derives from it and is given the history once the agent wires its evaluation to it; every read
// before that throws InvalidPowerHistory.
#pragma once

#include "agent/settings/power/PowerHistory.h"
#include "foundation/core/exceptions/DebuggableException.h"

// A power-history read through a context that has no power history.
class InvalidPowerHistory : public DebuggableException {};

class ClientPowerHistoryContext {
public:
    virtual ~ClientPowerHistoryContext() = default;

    void SetPowerHistory(PowerHistory* history) { powerHistory_ = history; }

    // Each forwards to the power history's reader of the same name.
    virtual TimeInterval GetTrackingWindow() const;
    virtual Instant GetCurrentInstant() const;
    virtual const std::list<PowerEvent>& GetActivityEvents(std::uint32_t session) const;
    virtual const std::list<PowerEvent>& GetSystemPowerEvents() const;
    virtual const std::list<MonitorPowerEvent>& GetMonitorPowerEvents() const;

private:
    PowerHistory& History() const;

    PowerHistory* powerHistory_ = nullptr;
};
