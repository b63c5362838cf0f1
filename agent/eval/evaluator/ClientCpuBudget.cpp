// ClientCpuBudget: the agent's processor budget over its inspector context's timing port.
#include "agent/eval/evaluator/ClientCpuBudget.h"

#include "agent/eval/evaluator/TimingInspectorInterrupterPort.h"

ClientCpuBudget& ClientCpuBudget::The() {
    static ClientCpuBudget budget;
    return budget;
}

void ClientCpuBudget::Balance() {
    if (m_port != nullptr) m_port->SleepIfNeeded();
}

void ClientCpuBudget::Sleep(std::uint32_t milliseconds) {
    if (m_port != nullptr) m_port->Sleep(milliseconds);
}
