// ClientCpuBudget: the agent's one processor budget. Long work outside evaluation (the service
// loop between its duties, gathering, relay selection, saving sites, reports) calls Balance at
// fixed points; Balance asks the timing port of the agent's inspector context to sleep when the
// work since its last sleep has used up the current evaluation mode's share, so that work done
// outside evaluation is paced exactly as evaluation itself is. Until the agent's inspector context
// binds its port, Balance returns at once. Main thread only.
#pragma once

#include "foundation/io/fileutil/CpuBudget.h"

#include <cstdint>

class TimingInspectorInterrupterPort;

class ClientCpuBudget : public CpuBudget {
public:
    // The agent's budget, made on first use.
    static ClientCpuBudget& The();

    ClientCpuBudget(const ClientCpuBudget&) = delete;
    ClientCpuBudget& operator=(const ClientCpuBudget&) = delete;

    // Paces through `port` from now on; null unbinds. The port must outlive the binding.
    void BindPort(const TimingInspectorInterrupterPort* port) { m_port = port; }
    const TimingInspectorInterrupterPort* Port() const { return m_port; }

    // Sleeps when the work since the port's last pacing sleep has used up its share
    // (the port's SleepIfNeeded); returns at once otherwise or when no port is bound.
    void Balance() override;
    // Sleeps `milliseconds` through the port (it may wake early for a pending message) and counts
    // the time in the port's total sleep; nothing without a port.
    void Sleep(std::uint32_t milliseconds);

private:
    ClientCpuBudget() = default;

    const TimingInspectorInterrupterPort* m_port = nullptr;
};
